#pragma once

#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "core/asset_table.hpp"
#include "core/http_message.hpp"

// The web view server's answers that need nothing of the running application.

HttpResponse text_response(int status, std::string text);

// The embedded file at `path`, with its content type and, on the document, the page's policy;
// the build's content-named files under /assets/ may be kept by the browser for good, the others
// are asked for again each time. 404 when there is none.
HttpResponse asset_response(const AssetTable* assets, std::string_view path,
                            const std::string& policy);

// The start navigation: the first one with the right token is redirected to the page with the
// secret cookie and spends the token; every other one is refused.
HttpResponse start_response(std::string_view token, std::string_view start_token,
                            std::string_view secret, bool& start_used);

// What a command request hands the dispatcher.
struct CallPayload {
    nlohmann::json arguments; // the argument object; empty for a bytes payload
    bool bytes_payload = false;
};

// The payload of a command request, or the refusal of a body that is not JSON.
std::variant<CallPayload, HttpResponse> call_payload(const HttpRequest& request);
