#pragma once

// Answers the modal dialogs a test expects and fails the test on any other:
// wxTEST_DIALOG with a hook that reports through GoogleTest.

#include <chrono>
#include <climits>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <wx/modalhook.h>
#include <wx/string.h>

class GTestModalHook;
#define wxTEST_DIALOG_HOOK_CLASS GTestModalHook
#include <wx/testing.h>

#include <wx/app.h>
#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "common/Outcome.h"
#include "common/gui/ConversionRun.h"
#include "common/gui/ProgressWindow.h"
#include "gui/FileFilter.h"

// The longest a test waits for something that should come: far beyond any
// conversion the tests run, yet a test whose awaited event never comes fails
// instead of hanging the suite.
constexpr std::chrono::seconds kLongestWait{60};

// Lets the event loop turn, 5 ms at a time, until done() holds or the limit
// has passed; then the test fails, saying so.
inline bool TurnEventLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kLongestWait)
{
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > giveUp)
        {
            ADD_FAILURE() << "gave up waiting after " << limit.count() << " ms";
            return false;
        }
        wxTheApp->Yield(true);
        wxMilliSleep(5);
    }
    return true;
}

class GTestModalHook : public wxTestingModalHook
{
public:
    using wxTestingModalHook::wxTestingModalHook;

protected:
    void ReportFailure(const wxString& message) override { ADD_FAILURE() << message.utf8_string(); }
};

// A box's text as it reads: without the invisible joiners that keep a
// folder's name from wrapping.
inline wxString WithoutJoiners(wxString text)
{
    text.Replace(wxUniChar(0x2060), wxString());
    return text;
}

// A message box with exactly this caption, text and style, answered with OK
// or the answer given.
// The style is the one the box reports: a box asked for an icon alone adds its
// OK button itself. (Its parent is not checked: the toolkit replaces a missing
// or hidden parent by the application's top window.)
class ExpectMessageBox : public wxExpectModalBase<wxMessageDialog, ExpectMessageBox>
{
public:
    ExpectMessageBox(const wxString& caption, const wxString& text, long style, int answer = wxID_OK)
        : m_caption(caption), m_text(text), m_style(style), m_answer(answer)
    {
    }

    // The box a conversion's outcome asks for: its icon and an OK button, and
    // "Apri cartella" for a success.
    explicit ExpectMessageBox(const Outcome& outcome)
        : ExpectMessageBox(outcome.caption, outcome.text,
                           wxOK | outcome.icon | (outcome.icon == wxICON_INFORMATION ? wxHELP : 0))
    {
    }

protected:
    int OnInvoked(wxMessageDialog* box) const override
    {
        EXPECT_EQ(box->GetTitle().utf8_string(), m_caption.utf8_string());
        EXPECT_EQ(WithoutJoiners(box->GetMessage()).utf8_string(), m_text.utf8_string());
        EXPECT_EQ(box->GetMessageDialogStyle() & ~wxCENTRE, m_style);
        if (m_style & wxHELP)
        {
            EXPECT_EQ(box->GetHelpLabel(), "Apri cartella");
        }
        return m_answer;
    }

    wxString GetDefaultDescription() const override { return "message box \"" + m_text + "\""; }

private:
    wxString m_caption;
    wxString m_text;
    long m_style;
    int m_answer;
};

// Windows draws a drop-down list at the height its font needs, whatever
// height it was given; the layout still gives it the height it asked for.
#ifdef __WXMSW__
constexpr bool kChoiceKeepsItsHeight = false;
#else
constexpr bool kChoiceKeepsItsHeight = true;
#endif

// A box that reports saved results: OK, and "Apri cartella" in the help
// button's place.
constexpr long kResultsBox = wxOK | wxHELP | wxICON_INFORMATION;

// Picks a file in the file dialog, which lets the user pick several. GTK's
// chooser takes the new path only once it has loaded the folder,
// asynchronously, so let the event loop turn until the dialog reports it.
class PickFile : public wxExpectModalBase<wxFileDialog, PickFile>
{
public:
    explicit PickFile(const wxString& path) : m_path(path) {}

protected:
    int OnInvoked(wxFileDialog* dialog) const override
    {
        EXPECT_TRUE(dialog->HasFlag(wxFD_MULTIPLE));
        ChoosePath(dialog, m_path);
        wxArrayString picked;
        TurnEventLoopUntil(
            [&] {
                dialog->GetPaths(picked);
                return picked == wxArrayString(1, m_path);
            },
            std::chrono::seconds(5));
        EXPECT_EQ(wxJoin(picked, '|').utf8_string(), m_path.utf8_string());
        return wxID_OK;
    }

    wxString GetDefaultDescription() const override { return "file dialog picking " + m_path; }

private:
    wxString m_path;
};

// The progress window, left to run until every conversion has ended, after
// an optional act on it (a look, Annulla, a close).
class ExpectProgress : public wxExpectModalBase<ProgressWindow, ExpectProgress>
{
public:
    using Act = std::function<void(ProgressWindow*)>;
    explicit ExpectProgress(Act act = {}) : m_act(std::move(act)) {}

protected:
    int OnInvoked(ProgressWindow* window) const override
    {
        if (m_act)
            m_act(window);
        TurnEventLoopUntil([window] { return window->Finished(); });
        return wxID_OK;
    }

    wxString GetDefaultDescription() const override { return "the progress window"; }

private:
    Act m_act;
};

// Sets when the progress window comes up, for as long as it lives. The GUI
// tests keep it away unless a test asks for it (see GuiTestMain.cpp), so that
// a busy machine cannot bring it up in a test that does not expect it.
class ProgressWindowAfter
{
public:
    explicit ProgressWindowAfter(std::chrono::milliseconds delay) : m_saved(ProgressWindowDelay())
    {
        ProgressWindowDelay() = delay;
    }
    ~ProgressWindowAfter() { ProgressWindowDelay() = m_saved; }
    ProgressWindowAfter(const ProgressWindowAfter&) = delete;
    ProgressWindowAfter& operator=(const ProgressWindowAfter&) = delete;

private:
    std::chrono::milliseconds m_saved;
};

// Runs the conversions of a dialog this many at a time while it lives.
class WorkersAtOnceSetTo
{
public:
    explicit WorkersAtOnceSetTo(size_t width) : m_saved(WorkersAtOnce()) { WorkersAtOnce() = width; }
    ~WorkersAtOnceSetTo() { WorkersAtOnce() = m_saved; }
    WorkersAtOnceSetTo(const WorkersAtOnceSetTo&) = delete;
    WorkersAtOnceSetTo& operator=(const WorkersAtOnceSetTo&) = delete;

private:
    size_t m_saved;
};

// The pool widths the batch tests run at, whatever the machine: one at a
// time, two as a small laptop, and sixteen, which a two-core machine then
// runs side by side as a many-core one does.
constexpr size_t kPoolWidths[] = {1, 2, 16};

// Picks a file whose path, given as the file system's bytes, is not valid
// text: GTK's chooser finds the file, but the dialog cannot give its path.
class PickUnnamableFile : public wxExpectModalBase<wxFileDialog, PickUnnamableFile>
{
public:
    explicit PickUnnamableFile(const std::string& bytes) : m_bytes(bytes) {}

protected:
    int OnInvoked(wxFileDialog* dialog) const override
    {
        ChoosePathBytes(dialog, m_bytes);
        TurnEventLoopUntil([&] { return ChosenPathBytes(dialog) == m_bytes; }, std::chrono::seconds(5));
        EXPECT_EQ(ChosenPathBytes(dialog), m_bytes);
        return wxID_OK;
    }

    wxString GetDefaultDescription() const override { return "file dialog picking a path that is not text"; }

private:
    std::string m_bytes;
};

// Any dialog of type T, closed with Cancel after an optional look at it.
template <class T>
class CancelDialog : public wxExpectModalBase<T, CancelDialog<T>>
{
public:
    using Inspect = std::function<void(T*)>;
    explicit CancelDialog(Inspect inspect = {}) : m_inspect(std::move(inspect)) {}

protected:
    int OnInvoked(T* dialog) const override
    {
        if (m_inspect)
            m_inspect(dialog);
        return wxID_CANCEL;
    }

    wxString GetDefaultDescription() const override { return "a dialog to cancel"; }

private:
    Inspect m_inspect;
};

// The style bits that make a top-level window's frame; toolkits add others
// (such as wxTAB_TRAVERSAL) of their own.
constexpr long kFrameStyleBits =
    wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER | wxSTAY_ON_TOP;

// A window's controls in creation order: the children of the one panel that
// holds them.
inline wxWindowList& Controls(wxWindow* window)
{
    return window->GetChildren().front()->GetChildren();
}

// Presses a button as a click does: the event starts at the button itself.
inline void Click(wxButton* button)
{
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

// The child of parent (searched depth-first) that is a T with this label.
template <class T>
T* FindByLabel(wxWindow* parent, const wxString& label)
{
    for (wxWindow* child : parent->GetChildren())
    {
        if (auto* match = dynamic_cast<T*>(child); match && match->GetLabel() == label)
            return match;
        if (T* found = FindByLabel<T>(child, label))
            return found;
    }
    return nullptr;
}
