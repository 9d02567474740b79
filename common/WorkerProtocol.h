#pragma once

#include <optional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "common/Outcome.h"
#include "common/Progress.h"

// The conversation between the program and its conversion worker: records of
// UTF-8 fields, each field written as its length, a colon and its bytes, each
// record ended by a newline. Paths and messages may hold any character,
// newlines included, so nothing is escaped and nothing is split on.
using Record = std::vector<std::string>;

std::string EncodeRecord(const Record& record);

// Collects bytes as they arrive and hands out whole records.
class RecordReader
{
public:
    void Feed(const char* data, size_t size);
    // The next whole record, if one has arrived.
    std::optional<Record> Next();
    // Bytes that cannot be a record: the other side is not speaking the protocol.
    bool Malformed() const { return m_malformed; }

private:
    std::string m_buffer;
    size_t m_start = 0;
    bool m_malformed = false;
};

std::string Field(const wxString& text);
wxString Text(const std::string& field);

// What the worker reports, record by record.
Record FolderRecord(const wxString& folder);
Record StageRecord(Stage stage);
Record OutcomeRecord(const Outcome& outcome);

std::optional<Stage> StageFromRecord(const Record& record);
std::optional<Outcome> OutcomeFromRecord(const Record& record);
std::optional<wxString> FolderFromRecord(const Record& record);
