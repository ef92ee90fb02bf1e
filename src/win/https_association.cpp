#include "win/https_association.hpp"

#include <mutex>
#include <vector>

#include <windows.h>

#include <shlguid.h>
#include <shlwapi.h>

#include "win/running_under_wine.hpp"

namespace {

constexpr DWORD BUFFER_UNITS = 32768;
constexpr wchar_t PROTOCOL[] = L"https";
constexpr wchar_t VERB[] = L"open";

// Runs `query` with a buffer of BUFFER_UNITS units; the text it wrote, without its terminator.
template <typename Query>
std::optional<std::wstring> executable_text(Query query) {
    std::vector<wchar_t> buffer(BUFFER_UNITS, L'\0');
    DWORD size = BUFFER_UNITS;
    if (FAILED(query(buffer.data(), &size)) || size == 0 || size > BUFFER_UNITS)
        return std::nullopt;
    return std::wstring(buffer.data(), size - 1);
}

// Wine's association object closes a protocol's registry key twice when it is released; the
// second close hits whatever handle took the number in between, on any thread (a socket of the
// page server, a wait of the I/O layer). So under Wine one object serves the whole process and
// is never released. Its GetString reads the command under the protocol's key at each call, so
// the answers are those of a fresh object.
IQueryAssociations* make_kept_object() {
    IQueryAssociations* made = nullptr;
    if (FAILED(AssocCreate(CLSID_QueryAssociations, IID_IQueryAssociations,
                           reinterpret_cast<void**>(&made))))
        return nullptr;
    // Kept even when Init fails: GetString then fails, and nothing is released.
    made->Init(ASSOCF_IS_PROTOCOL, PROTOCOL, nullptr, nullptr);
    return made;
}

std::optional<std::wstring> query_kept_object() {
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    static IQueryAssociations* const kept = make_kept_object();
    if (kept == nullptr)
        return std::nullopt;
    return executable_text([](wchar_t* buffer, DWORD* size) {
        return kept->GetString(ASSOCF_IS_PROTOCOL, ASSOCSTR_EXECUTABLE, VERB, buffer, size);
    });
}

} // namespace

std::optional<std::wstring> https_open_executable() {
    static const bool under_wine = running_under_wine();
    if (under_wine)
        return query_kept_object();
    return executable_text([](wchar_t* buffer, DWORD* size) {
        return AssocQueryStringW(ASSOCF_IS_PROTOCOL, ASSOCSTR_EXECUTABLE, PROTOCOL, VERB, buffer,
                                 size);
    });
}
