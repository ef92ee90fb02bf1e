// The main window's drop target, given data objects as the shell's drag and drop would give them.
#include <cstring>
#include <string>
#include <vector>

#include <ole2.h>
#include <shlobj.h>
#include <windows.h>

#include <gtest/gtest.h>

#include "shell/drop_target.hpp"

namespace {

// A data object that offers a list of files in CF_HDROP form, or nothing at all.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class FileListData final : public IDataObject {
  public:
    // With `offer_files` false, GetData refuses every format, as a drag of something other than
    // files would.
    explicit FileListData(std::vector<std::wstring> files, bool offer_files = true)
        : files_(std::move(files)), offer_files_(offer_files) {}

    // COM asks for a null result on refusal. Success takes no reference, since the counts below
    // are constants.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
            *object = static_cast<IDataObject*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The object lives on the test's stack, so references are not counted and Release never
    // deletes. It must outlive every use the target makes of it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    // Builds the CF_HDROP block: a DROPFILES header followed by the file names. `tymed` is a set
    // of flags, so a caller that accepts other media besides global memory is served too.
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (!offer_files_ || format->cfFormat != CF_HDROP || !(format->tymed & TYMED_HGLOBAL))
            return DV_E_FORMATETC;
        std::wstring list;
        // Each name ends with a null and one more null ends the list: "a" and "bc" become a, 0, b,
        // c, 0, 0, which is six wide characters or 12 bytes after the header.
        for (const auto& file : files_)
            list += file + L'\0';
        list += L'\0';
        const SIZE_T bytes = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
        // GHND gives zeroed memory, so the header fields not set below are 0, and a movable block,
        // which is why it must be locked to get a pointer.
        HGLOBAL memory = GlobalAlloc(GHND, bytes);
        auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
        // The offset from the start of the block to the first name, not a pointer.
        drop->pFiles = sizeof(DROPFILES);
        drop->fWide = TRUE;
        std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(),
                    list.size() * sizeof(wchar_t));
        GlobalUnlock(memory);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = memory;
        // Null means that the receiver frees the memory, through ReleaseStgMedium, so each call
        // hands out a block of its own.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    // Gives no answer about formats, which leaves GetData as the way to find out whether files are
    // offered.
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

  private:
    std::vector<std::wstring> files_;
    bool offer_files_;
};
#pragma GCC diagnostic pop

// Gives each test a real window and a target whose callback appends to `seen`, so the events can
// be checked in the order they were reported.
struct DropFixture : ::testing::Test {
    HWND window = nullptr;
    IDropTarget* target = nullptr;
    std::vector<FileDrag> seen;

    void SetUp() override {
        // RegisterDragDrop needs OLE initialised on the calling thread; CoInitialize alone is not
        // enough. TearDown balances the call.
        OleInitialize(nullptr);
        // A popup without border or caption has its client area start at the window's own corner,
        // so screen point (100, 50) is client point (0, 0).
        window = CreateWindowExW(0, L"STATIC", L"drop", WS_POPUP | WS_VISIBLE, 100, 50, 400, 300,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_TRUE(window);
        target =
            new_file_drop_target(window, [this](const FileDrag& drag) { seen.push_back(drag); });
    }
    void TearDown() override {
        // The target goes first, while its window and OLE still exist.
        target->Release();
        DestroyWindow(window);
        OleUninitialize();
    }
};

// Files are taken as a copy only: a source that offers no copy is refused on every step.
TEST_F(DropFixture, OnlyASourceThatOffersACopyIsAccepted) {
    FileListData data({L"C:\\Users\\me\\notes.txt"});
    const struct {
        DWORD offered;
        DWORD answered;
    } cases[] = {
        {DROPEFFECT_MOVE, DROPEFFECT_NONE},
        {DROPEFFECT_LINK, DROPEFFECT_NONE},
        {DROPEFFECT_MOVE | DROPEFFECT_LINK, DROPEFFECT_NONE},
        {DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_COPY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offered);
        // The effect goes in as what the source offers and comes out as the answer, so it must be
        // set again before every call.
        DWORD effect = c.offered;
        ASSERT_EQ(target->DragEnter(&data, MK_LBUTTON, POINTL{110, 70}, &effect), S_OK);
        EXPECT_EQ(effect, c.answered);
        effect = c.offered;
        ASSERT_EQ(target->DragOver(MK_LBUTTON, POINTL{150, 90}, &effect), S_OK);
        EXPECT_EQ(effect, c.answered);
        // Ends this drag so that the next case starts a new one on the same target.
        ASSERT_EQ(target->DragLeave(), S_OK);
    }
}

TEST_F(DropFixture, FilesDraggedOverTheWindowGiveTheFourEventsWithPathsAndClientPositions) {
    FileListData data({L"C:\\Users\\me\\notes.txt", L"C:\\Program Files\\Äpp\\app.exe"});
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    ASSERT_EQ(target->DragEnter(&data, MK_LBUTTON, POINTL{110, 70}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    effect = DROPEFFECT_COPY;
    ASSERT_EQ(target->DragOver(MK_LBUTTON, POINTL{150, 90}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    ASSERT_EQ(target->DragLeave(), S_OK);
    effect = DROPEFFECT_COPY;
    ASSERT_EQ(target->DragEnter(&data, MK_LBUTTON, POINTL{110, 70}, &effect), S_OK);
    effect = DROPEFFECT_COPY;
    ASSERT_EQ(target->Drop(&data, 0, POINTL{300, 250}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));

    // Enter, over and leave from the first drag, then enter and drop from the second.
    ASSERT_EQ(seen.size(), 5u);
    const FileDragKind kinds[] = {FileDragKind::enter, FileDragKind::over, FileDragKind::leave,
                                  FileDragKind::enter, FileDragKind::drop};
    for (std::size_t index = 0; index < seen.size(); ++index)
        EXPECT_EQ(seen[index].kind, kinds[index]) << index;
    // Paths are reported in UTF-8, where Ä (U+00C4) is the two bytes C3 84.
    const std::vector<std::string> paths = {"C:\\Users\\me\\notes.txt",
                                            "C:\\Program Files\\\xc3\x84pp\\app.exe"};
    EXPECT_EQ(seen[0].paths, paths);
    EXPECT_EQ(seen[4].paths, paths);
    EXPECT_TRUE(seen[1].paths.empty());
    // The positions are optional and are dereferenced below, so a missing one has to stop the test
    // here.
    ASSERT_TRUE(seen[0].position && seen[1].position && seen[4].position);
    // Screen points less the window's corner at (100, 50): (110, 70) gives (10, 20), (150, 90)
    // gives (50, 40) and (300, 250) gives (200, 200).
    EXPECT_EQ(seen[0].position->x, 10);
    EXPECT_EQ(seen[0].position->y, 20);
    EXPECT_EQ(seen[1].position->x, 50);
    EXPECT_EQ(seen[4].position->x, 200);
    EXPECT_EQ(seen[4].position->y, 200);
    EXPECT_FALSE(seen[2].position);

    EXPECT_EQ(file_drag_event_name(seen[0].kind), "drag-enter");
    EXPECT_EQ(file_drag_event_name(seen[1].kind), "drag-over");
    EXPECT_EQ(file_drag_event_name(seen[2].kind), "drag-leave");
    EXPECT_EQ(file_drag_event_name(seen[4].kind), "drag-drop");
    EXPECT_EQ(file_drag_payload(seen[4]),
              "{\"paths\":[\"C:\\\\Users\\\\me\\\\notes.txt\",\"C:\\\\Program "
              "Files\\\\\xc3\x84pp\\\\app.exe\"],\"position\":{\"x\":200,\"y\":200}}");
    // A part the event lacks is left out of the JSON, not written as null or as an empty list.
    EXPECT_EQ(file_drag_payload(seen[1]), "{\"position\":{\"x\":50,\"y\":40}}");
    EXPECT_EQ(file_drag_payload(seen[2]), "{}");
}

TEST_F(DropFixture, DataWithoutFilesIsRefusedAndReportsNothing) {
    FileListData data({}, false);
    DWORD effect = DROPEFFECT_COPY;
    ASSERT_EQ(target->DragEnter(&data, MK_LBUTTON, POINTL{110, 70}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    effect = DROPEFFECT_COPY;
    // DragOver is given no data object, so its refusal has to come from what DragEnter found.
    target->DragOver(MK_LBUTTON, POINTL{120, 80}, &effect);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    effect = DROPEFFECT_COPY;
    target->Drop(&data, 0, POINTL{120, 80}, &effect);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_TRUE(seen.empty());
}

// A window holds one registered target at a time, so the second attempt must fail. Revoking drops
// OLE's own reference before TearDown releases the fixture's.
TEST_F(DropFixture, TheTargetRegistersWithOle) {
    ASSERT_EQ(RegisterDragDrop(window, target), S_OK);
    EXPECT_EQ(RegisterDragDrop(window, target), DRAGDROP_E_ALREADYREGISTERED);
    EXPECT_EQ(RevokeDragDrop(window), S_OK);
}

} // namespace
