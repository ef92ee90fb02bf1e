/*
 * Parses a one-element JSON array and adds 1 if Brotli's decoder reports a positive version.
 */
#include <nlohmann/json.hpp>
#include <brotli/decode.h>
int tmp_probe() { return nlohmann::json::parse("[1]").size() + (BrotliDecoderVersion() > 0); }
