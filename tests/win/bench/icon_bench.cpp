// Icons per second for 100 distinct files through file_icon_data_url, against a bare loop of the
// shell's image factory and the WIC PNG encoder, timed in alternating rounds of the same run. Under
// Wine, whose factory answers blank bitmaps, the icon comes from the shell's file icon instead, and
// the bare loop asks the factory and then that icon as well. The goal is at most 1.1 times the bare
// loop's time.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include <shellapi.h>
#include <shobjidl.h>
#include <wincodec.h>

#include "core/utf16.hpp"
#include "support/bench_timing.hpp"
#include "win/com_apartment.hpp"
#include "win/com_ptr.hpp"
#include "win/file_icon.hpp"
#include "win/gdi_handles.hpp"
#include "win/running_under_wine.hpp"

namespace {

constexpr int file_count = 100;
constexpr int rounds = 11;

// The PNG of a WIC bitmap with nothing around the encoder; answers its size.
std::size_t bare_png(IWICImagingFactory& wic, IWICBitmapSource* source) {
    ComPtr<IStream> stream;
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> frame;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.put())) ||
        FAILED(wic.CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.put())) ||
        FAILED(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache)) ||
        FAILED(encoder->CreateNewFrame(frame.put(), nullptr)) ||
        FAILED(frame->Initialize(nullptr)) || FAILED(frame->WriteSource(source, nullptr)) ||
        FAILED(frame->Commit()) || FAILED(encoder->Commit()))
        return 0;
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    return stat.cbSize.LowPart;
}

// The image factory and the encoder with nothing around them; under Wine the shell's file icon
// after the factory's blank bitmap. Answers the PNG's size.
std::size_t bare_icon(IWICImagingFactory& wic, const std::wstring& path, bool shell_icon) {
    ComPtr<IShellItemImageFactory> factory;
    if (FAILED(SHCreateItemFromParsingName(path.c_str(), nullptr, IID_PPV_ARGS(factory.put()))))
        return 0;
    HBITMAP raw = nullptr;
    if (FAILED(factory->GetImage(SIZE{256, 256}, SIIGBF_ICONONLY, &raw)))
        return 0;
    UniqueBitmap bitmap(raw);
    ComPtr<IWICBitmap> source;
    if (!shell_icon) {
        if (FAILED(wic.CreateBitmapFromHBITMAP(bitmap.get(), nullptr, WICBitmapUseAlpha,
                                               source.put())))
            return 0;
        return bare_png(wic, source.get());
    }
    SHFILEINFOW info{};
    if (SHGetFileInfoW(path.c_str(), 0, &info, sizeof info, SHGFI_ICON | SHGFI_LARGEICON) == 0)
        return 0;
    const UniqueIconHandle icon(info.hIcon);
    if (FAILED(wic.CreateBitmapFromHICON(icon.get(), source.put())))
        return 0;
    return bare_png(wic, source.get());
}

} // namespace

int main() {
    const ComApartment apartment;
    const auto folder = std::filesystem::temp_directory_path() / "tessarin-icon-bench";
    std::filesystem::create_directories(folder);
    const wchar_t* extensions[] = {L".txt", L".exe", L".lnk", L".ini", L".bat"};
    std::vector<std::wstring> files;
    for (int i = 0; i < file_count; ++i) {
        const auto file = folder / (L"file" + std::to_wstring(i) + extensions[i % 5]);
        CloseHandle(
            CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        files.push_back(file.wstring());
    }
    std::vector<std::string> texts;
    for (const auto& file : files)
        texts.push_back(wide_to_string(file));

    ComPtr<IWICImagingFactory> wic;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(wic.put())))) {
        std::fprintf(stderr, "no WIC factory\n");
        return 1;
    }
    const bool shell_icon = running_under_wine();
    std::size_t bare_bytes = 0;
    std::size_t url_count = 0;
    const auto medians = alternating_medians_ms(
        rounds,
        [&] {
            for (const auto& text : texts)
                url_count += file_icon_data_url(text) ? 1 : 0;
        },
        [&] {
            for (const auto& file : files)
                bare_bytes += bare_icon(*wic.get(), file, shell_icon);
        });
    std::filesystem::remove_all(folder);

    std::printf("icons: %d files, %d rounds, alternating; source: %s\n", file_count, rounds,
                shell_icon ? "factory, then the shell's file icon (Wine)" : "image factory");
    std::printf("bare factory + encoder: %8.1f icons/s (%.2f ms per 100, %zu PNG bytes)\n",
                file_count * 1000.0 / medians.baseline, medians.baseline, bare_bytes);
    std::printf("file_icon_data_url:     %8.1f icons/s (%.2f ms per 100, %zu data URLs)\n",
                file_count * 1000.0 / medians.work, medians.work, url_count);
    std::printf("icons ratio: %.2f (goal: at most 1.10)\n", medians.work / medians.baseline);
    return url_count == std::size_t{file_count} * rounds ? 0 : 1;
}
