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
// newlines included, so nothing is escaped and nothing is split on. The first
// field names the kind of record.
using Record = std::vector<std::string>;

// An image's size as the worker reports it.
struct ReportedSize
{
    unsigned width = 0;
    unsigned height = 0;
};

// Raised whenever a record changes shape or meaning: the program and a worker
// of another build then refuse each other instead of misreading each other.
constexpr int kProtocolVersion = 5;

// Every kind of record either side may send, in the order of a conversation.
enum class RecordKind
{
    Hello,        // worker, at once on starting: the protocol version it speaks
    ImageRequest, // program: what image/ImageJob.cpp lays out
    AudioRequest, // program: what audio/AudioJob.cpp lays out
    Stage,        // worker: the stage it enters and how much of it is done, again
                  // for each block of a long copy
    Outcome,      // worker, last: caption, text and icon of the message box
    SizeRequest,  // program: the picture whose size the dialog's fields show (image/ImageJob.cpp)
    Size,         // worker, last: that image's width and height
};

// A record of `kind` with these fields after its name.
Record MakeRecord(RecordKind kind, std::vector<std::string> fields);
// The kind of a record; none for one this protocol does not have, or one
// with the wrong number of fields for its kind (requests: their job's reader
// checks their fields).
std::optional<RecordKind> KindOf(const Record& record);

std::string EncodeRecord(const Record& record);

// Collects bytes as they arrive and hands out whole records.
class RecordReader
{
public:
    void Feed(const std::string& bytes);
    // The next whole record, if one has arrived.
    std::optional<Record> Next();
    // Bytes that cannot be a record of this protocol, or a record of a kind
    // it does not have: the other side is not speaking it.
    bool Malformed() const { return m_malformed; }

private:
    std::optional<Record> Parse();

    std::string m_buffer;
    size_t m_start = 0;
    bool m_malformed = false;
};

std::string Field(const wxString& text);
wxString Text(const std::string& field);
// A field holding a whole number of at most nine digits, as std::to_string writes it.
std::optional<unsigned> FieldNumber(const std::string& field);

// What the worker reports, record by record.
Record HelloRecord();
Record StageRecord(Stage stage, Amount amount = {});
Record OutcomeRecord(const Outcome& outcome);
Record SizeRecord(unsigned width, unsigned height);

// Each reads a record of its own kind; none for a field it cannot read.
std::optional<int> VersionFromRecord(const Record& record);
std::optional<Stage> StageFromRecord(const Record& record);
// How much of its stage a stage record says is done; nothing counted when unreadable.
Amount AmountFromRecord(const Record& record);
std::optional<Outcome> OutcomeFromRecord(const Record& record);
std::optional<ReportedSize> SizeFromRecord(const Record& record);
