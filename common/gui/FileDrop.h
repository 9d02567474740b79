#pragma once

#include <functional>
#include <utility>

#include <wx/dnd.h>

// Files dropped on a window, handed to a function of the window's.
class FileDrop : public wxFileDropTarget
{
public:
    using Handler = std::function<void(const wxArrayString& paths)>;
    explicit FileDrop(Handler handler) : m_handler(std::move(handler)) {}

    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& paths) override
    {
        if (paths.empty())
            return false;
        m_handler(paths);
        return true;
    }

private:
    Handler m_handler;
};
