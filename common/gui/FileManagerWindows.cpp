#include <memory>
#include <vector>

#include <windows.h>
#include <shlobj.h>

#include <wx/utils.h>

#include "common/gui/FolderOpener.h"

namespace
{
struct IdListFree
{
    void operator()(ITEMIDLIST* list) const { CoTaskMemFree(list); }
};
using IdList = std::unique_ptr<ITEMIDLIST, IdListFree>;

IdList ParsedName(const wxString& path)
{
    PIDLIST_ABSOLUTE list = nullptr;
    if (FAILED(SHParseDisplayName(path.wc_str(), nullptr, &list, 0, nullptr)))
        return nullptr;
    return IdList(list);
}
} // namespace

// Explorer opens the folder with the files selected; a folder Explorer
// cannot name that way is opened plainly.
void ShowInFileManager(const wxString& folder, const wxArrayString& files)
{
    const IdList folderList = ParsedName(folder);
    std::vector<IdList> fileLists;
    for (const wxString& file : files)
        if (IdList list = ParsedName(file))
            fileLists.push_back(std::move(list));
    // Each file as Explorer names it within the folder: its last part.
    std::vector<PCUITEMID_CHILD> children;
    for (const IdList& list : fileLists)
        children.push_back(ILFindLastID(list.get()));
    if (!folderList || children.empty() ||
        FAILED(SHOpenFolderAndSelectItems(folderList.get(), static_cast<UINT>(children.size()), children.data(), 0)))
        wxLaunchDefaultApplication(folder);
}
