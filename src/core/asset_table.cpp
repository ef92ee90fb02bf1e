/*
 * Looks up embedded page files by path and unpacks them with the Brotli streaming decoder.
 * `load_asset` joins the two steps, and an unknown path gives the same empty result as content
 * that fails to decode. Each call decodes afresh, as nothing is cached here.
 */
#include "core/asset_table.hpp"

#include <array>

#include <brotli/decode.h>

namespace {

// Brotli's decoder state, released on every path.
class BrotliDecoder {
  public:
    // Null arguments select Brotli's default allocator. Creation can fail and leave a null state,
    // so users must test `get()` first.
    BrotliDecoder() : state_(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)) {}
    ~BrotliDecoder() {
        if (state_ != nullptr) {
            BrotliDecoderDestroyInstance(state_);
        }
    }
    // A copy would hold the same state pointer and destroy it twice.
    BrotliDecoder(const BrotliDecoder&) = delete;
    BrotliDecoder& operator=(const BrotliDecoder&) = delete;

    BrotliDecoderState* get() const { return state_; }

  private:
    BrotliDecoderState* state_;
};

} // namespace

const AssetEntry* find_asset(const AssetTable& table, std::string_view path) {
    // Keys are compared exactly, and the first match wins if a key occurs twice.
    for (const AssetEntry& entry : table.entries) {
        if (entry.key == path) {
            return &entry;
        }
    }
    return nullptr;
}

std::optional<std::string> decompress_asset(const AssetEntry& entry) {
    BrotliDecoder decoder;
    if (decoder.get() == nullptr) {
        return std::nullopt;
    }
    std::string out;
    std::array<std::uint8_t, 64 * 1024> buffer{};
    std::size_t available_in = entry.content.size();
    const std::uint8_t* next_in = entry.content.data();
    // Each round refills the same 64 KiB buffer, so 150000 bytes of output need at least three
    // rounds. The input pointer and count live outside the loop because the decoder advances them
    // from call to call.
    for (;;) {
        std::size_t available_out = buffer.size();
        std::uint8_t* next_out = buffer.data();
        const BrotliDecoderResult result = BrotliDecoderDecompressStream(
            decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
        if (result == BROTLI_DECODER_RESULT_SUCCESS) {
            // Trailing bytes after the stream mean the content is not what the build wrote.
            return available_in == 0 ? std::optional<std::string>(std::move(out)) : std::nullopt;
        }
        if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
            return std::nullopt; // corrupt, or truncated (needs more input that is not there)
        }
    }
}

std::optional<std::string> load_asset(const AssetTable& table, std::string_view path) {
    const AssetEntry* entry = find_asset(table, path == "/" ? "/index.html" : path);
    if (entry == nullptr) {
        return std::nullopt;
    }
    return decompress_asset(*entry);
}
