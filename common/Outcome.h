#pragma once

#include <cstddef>

#include <wx/string.h>

// What a conversion ends with: the one message box the user sees.
struct Outcome
{
    wxString caption;
    wxString text;
    long icon; // wxICON_ERROR, wxICON_WARNING or wxICON_INFORMATION
};

inline bool operator==(const Outcome& a, const Outcome& b)
{
    return a.caption == b.caption && a.text == b.text && a.icon == b.icon;
}

// One row of a procedure's message table: the box shown when the procedure
// ends at `ending`. Texts are UTF-8, so that accented letters survive any
// locale; a text may take printf-style arguments.
template <typename Ending>
struct OutcomeRow
{
    Ending ending;
    const char* caption;
    const char* text;
    long icon;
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

template <typename Ending, std::size_t N, typename... Args>
Outcome OutcomeOf(const OutcomeRow<Ending> (&table)[N], Ending ending, const Args&... args)
{
    const OutcomeRow<Ending>& row = table[static_cast<std::size_t>(ending)];
    wxString text = wxString::FromUTF8(row.text);
    if constexpr (sizeof...(Args) > 0)
        text = wxString::Format(text, args...);
    return {wxString::FromUTF8(row.caption), text, row.icon};
}
