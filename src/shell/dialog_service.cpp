/*
 * Answers a page's request to choose a file or folder. The command parses the JSON options into a
 * plain struct, finds the window to own the dialog, runs the system dialog and turns its outcome
 * into a reply. Both helper steps return a variant whose string alternative is an error text, so a
 * failure at either one ends the command with an error answer. The dialog is modal, so the command
 * does not return until the user has closed it.
 */
#include "shell/dialog_service.hpp"

#include <optional>
#include <string>
#include <vector>

#include <shobjidl.h>
#include <windows.h>

#include "core/answer.hpp"
#include "core/utf16.hpp"
#include "shell/webview_window.hpp"
#include "shell/win_error.hpp"
#include "win/com_ptr.hpp"

namespace {

struct OpenOptions {
    bool directory = false;
    bool multiple = false;
    std::optional<std::string> title;
    std::optional<std::string> default_path;
    std::vector<std::pair<std::string, std::string>> filters; // name, "*.a;*.b"
};

std::optional<std::string> string_member(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

// The request body is the options object itself.
std::variant<OpenOptions, std::string> read_options(const CommandCall& call) {
    if (call.bytes_payload || !call.arguments.is_object())
        return std::string("dialog.open expects an object of options");
    OpenOptions options;
    const nlohmann::json& object = call.arguments;
    // A missing member or one of another type counts as false, so only a literal true switches an
    // option on.
    auto flag = [&](const char* key) {
        auto found = object.find(key);
        return found != object.end() && found->is_boolean() && found->get<bool>();
    };
    options.directory = flag("directory");
    options.multiple = flag("multiple");
    options.title = string_member(object, "title");
    options.default_path = string_member(object, "defaultPath");
    if (auto filters = object.find("filters"); filters != object.end() && filters->is_array()) {
        for (const auto& filter : *filters) {
            std::string patterns;
            // Extensions are joined into one pattern: png and jpg give "*.png;*.jpg". A filter
            // without a usable extension is left out below.
            for (const auto& extension : filter.value("extensions", nlohmann::json::array()))
                if (extension.is_string())
                    patterns += (patterns.empty() ? "*." : ";*.") + extension.get<std::string>();
            if (!patterns.empty())
                options.filters.emplace_back(filter.value("name", std::string()), patterns);
        }
    }
    if (options.multiple)
        return std::string("dialog.open: choosing several paths is not supported");
    return options;
}

std::string hresult_text(const char* operation, HRESULT result) {
    return error_text(operation, static_cast<DWORD>(result));
}

// Shows the system's open dialog: the chosen path, none when cancelled, or the failure.
std::variant<std::optional<std::string>, std::string> show_open_dialog(const OpenOptions& options,
                                                                       HWND owner) {
    ComPtr<IFileOpenDialog> dialog;
    // COM must already be initialized on the calling thread, or this fails and the page gets the
    // error text.
    HRESULT result = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IFileOpenDialog, reinterpret_cast<void**>(dialog.put()));
    if (FAILED(result))
        return hresult_text("CoCreateInstance(FileOpenDialog)", result);
    FILEOPENDIALOGOPTIONS flags = 0;
    dialog->GetOptions(&flags);
    // Added to the dialog's default flags. Restricting the choice to file-system items is what
    // lets the path be read below; the process's current directory stays as it was.
    flags |= FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR;
    flags |= options.directory ? FOS_PICKFOLDERS : FOS_FILEMUSTEXIST;
    dialog->SetOptions(flags);
    if (options.title)
        dialog->SetTitle(utf8_to_wide(*options.title).c_str());
    // The specs point into these strings, so all texts are stored before the first pointer is
    // taken: a growing vector could move them and leave pointers dangling. Texts alternate name
    // and pattern, so two filters give four texts and specs from indexes 0 and 2.
    std::vector<std::wstring> filter_texts;
    std::vector<COMDLG_FILTERSPEC> filter_specs;
    if (!options.directory && !options.filters.empty()) {
        for (const auto& [name, patterns] : options.filters) {
            filter_texts.push_back(utf8_to_wide(name));
            filter_texts.push_back(utf8_to_wide(patterns));
        }
        for (std::size_t index = 0; index < filter_texts.size(); index += 2)
            filter_specs.push_back({filter_texts[index].c_str(), filter_texts[index + 1].c_str()});
        dialog->SetFileTypes(static_cast<UINT>(filter_specs.size()), filter_specs.data());
    }
    if (options.default_path) {
        ComPtr<IShellItem> folder;
        // A path the shell cannot parse is skipped, and the dialog opens in its own default
        // folder.
        if (SUCCEEDED(SHCreateItemFromParsingName(utf8_to_wide(*options.default_path).c_str(),
                                                  nullptr, IID_IShellItem,
                                                  reinterpret_cast<void**>(folder.put()))))
            dialog->SetFolder(folder.get());
    }
    result = dialog->Show(owner);
    // Cancelling arrives as a failing HRESULT, so it is told apart before the general failure
    // test.
    if (result == HRESULT_FROM_WIN32(ERROR_CANCELLED))
        return std::optional<std::string>();
    if (FAILED(result))
        return hresult_text("IFileOpenDialog::Show", result);
    ComPtr<IShellItem> chosen;
    result = dialog->GetResult(chosen.put());
    if (FAILED(result))
        return hresult_text("IFileOpenDialog::GetResult", result);
    PWSTR path = nullptr;
    result = chosen->GetDisplayName(SIGDN_FILESYSPATH, &path);
    if (FAILED(result))
        return hresult_text("IShellItem::GetDisplayName", result);
    std::string text = wide_to_string(std::wstring_view(path));
    // The shell allocated the path with the COM task allocator; the text above is already a copy
    // of it.
    CoTaskMemFree(path);
    // Wrapped explicitly: a bare string would select the variant's error alternative.
    return std::optional<std::string>(std::move(text));
}

void open_command(App&, CommandCall call) {
    auto options = read_options(call);
    if (auto* error = std::get_if<std::string>(&options)) {
        call.reply(answer_error(*error));
        return;
    }
    HWND owner = nullptr;
    // Without a window or a usable handle the owner stays null and the dialog opens unowned.
    if (call.window)
        if (auto handle = call.window->native_handle())
            owner = handle.value();
    auto chosen = show_open_dialog(std::get<OpenOptions>(options), owner);
    if (auto* error = std::get_if<std::string>(&chosen)) {
        call.reply(answer_error(*error));
        return;
    }
    const auto& path = std::get<std::optional<std::string>>(chosen);
    call.reply(path ? answer_value(*path) : answer_null());
}

} // namespace

Plugin dialog_plugin() {
    Plugin plugin;
    plugin.name = "dialog";
    plugin.init = [](App&) {
        return success();
    };
    plugin.commands["open"] = open_command;
    return plugin;
}
