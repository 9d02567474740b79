#pragma once

#include <cstddef>
#include <string>

#include <wx/string.h>

// What a conversion ends with: the one message box the user sees.
struct Outcome
{
    Outcome() = default;
    Outcome(const wxString& caption_, const wxString& text_, long icon_) : caption(caption_), text(text_), icon(icon_)
    {
    }

    wxString caption;
    wxString text;
    long icon = 0; // wxICON_ERROR, wxICON_WARNING or wxICON_INFORMATION
    // Which row of its procedure's table the box was made from and the value
    // the row's text took, if it takes one: what a worker reports in place of
    // the box, so that the program builds the box again from its own table.
    std::size_t ending = 0;
    std::string detail; // UTF-8
};

inline bool operator==(const Outcome& a, const Outcome& b)
{
    return a.caption == b.caption && a.text == b.text && a.icon == b.icon;
}

// What a row's text takes from the procedure, besides what the program adds
// itself: nothing, a whole number (as decimal digits) or a library's text.
enum class Detail
{
    None,
    Number,
    Text,
};

// The longest detail text a box shows: a library's error text is a sentence.
constexpr std::size_t kDetailLimit = 2048;

// Whether a detail reported by a worker is of the kind its row takes.
bool DetailFits(Detail kind, const std::string& detail);

// One row of a procedure's message table: the box shown when the procedure
// ends at `ending`. Texts are UTF-8, so that accented letters survive any
// locale; a text may take printf-style arguments, the detail first.
template <typename Ending>
struct OutcomeRow
{
    Ending ending;
    const char* caption;
    const char* text;
    long icon;
    Detail detail = Detail::None;
};

// A table lists every ending once, in the order of the enumeration, so that
// an ending is its own row number; check it with static_assert.
template <typename Ending, std::size_t N>
constexpr bool ListsEveryEndingInOrder(const OutcomeRow<Ending> (&table)[N], Ending last)
{
    for (std::size_t i = 0; i < N; ++i)
        if (table[i].ending != static_cast<Ending>(i))
            return false;
    return N == static_cast<std::size_t>(last) + 1;
}

// The box of a row; `args` fill its text, a row's detail first.
template <typename Ending, std::size_t N, typename... Args>
Outcome OutcomeOf(const OutcomeRow<Ending> (&table)[N], Ending ending, const Args&... args)
{
    const OutcomeRow<Ending>& row = table[static_cast<std::size_t>(ending)];
    wxString text = wxString::FromUTF8(row.text);
    if constexpr (sizeof...(Args) > 0)
        text = wxString::Format(text, args...);
    Outcome outcome(wxString::FromUTF8(row.caption), text, row.icon);
    outcome.ending = static_cast<std::size_t>(ending);
    return outcome;
}

// The box of an ending whose text takes nothing from the procedure: only
// the success names something, the folder its result went into.
template <typename Ending, std::size_t N>
Outcome PlainOutcome(const OutcomeRow<Ending> (&table)[N], Ending ending, Ending success, const wxString& folder)
{
    return ending == success ? OutcomeOf(table, ending, folder) : OutcomeOf(table, ending);
}

// The box of a row whose text takes a detail, the detail kept for the report.
template <typename Ending, std::size_t N, typename... Args>
Outcome OutcomeWithDetail(const OutcomeRow<Ending> (&table)[N], Ending ending, const wxString& detail,
                          const Args&... more)
{
    Outcome outcome = OutcomeOf(table, ending, detail, more...);
    outcome.detail = detail.utf8_string();
    return outcome;
}

// The ending a worker reported, if the table has it and the detail is of
// the kind its row takes.
template <typename Ending, std::size_t N>
bool ReportFits(const OutcomeRow<Ending> (&table)[N], std::size_t ending, const std::string& detail)
{
    return ending < N && DetailFits(table[ending].detail, detail);
}
