#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <wx/string.h>

#include "common/Outcome.h"
#include "common/PixelSize.h"
#include "common/Progress.h"

// The conversation between the program and its conversion worker: records of
// UTF-8 fields, each field written as its length, a colon and its bytes, each
// record ended by a newline. Paths and messages may hold any character,
// newlines included, so nothing is escaped and nothing is split on. The first
// field names the kind of record.
using Record = std::vector<std::string>;

// The most a record from the worker may hold, every byte counted. Its records
// are a few short fields and at most one detail text of kDetailLimit bytes;
// anything longer is a worker that no longer speaks for its conversion.
constexpr std::size_t kRecordLimit = 4096;
// Requests come from the program, which the worker trusts; they carry paths,
// which may be long.
constexpr std::size_t kRequestLimit = std::size_t(1) << 20;

// How a conversion in the worker ended: the row of its procedure's table and
// the detail that row's text takes, if any. The program builds the box itself.
struct EndingReport
{
    std::size_t ending = 0;
    std::string detail;
};

// Raised whenever a record changes shape or meaning: the program and a worker
// of another build then refuse each other instead of misreading each other.
// tests/golden/ pins each version's bytes, so a change of shape fails its
// test until this is raised.
constexpr int kProtocolVersion = 8;

// Every kind of record either side may send, in the order of a conversation.
enum class RecordKind
{
    Hello,        // worker, at once on starting: the protocol version it speaks
    Files,        // program, before a request: the names of the source and the
                  // output it hands over (empty for none)
    ImageRequest, // program: what image/ImageRequest.cpp lays out
    AudioRequest, // program: what audio/AudioRequest.cpp lays out
    Stage,        // worker: the stage it enters and how much of it is done, again
                  // for each block of a long copy
    Outcome,      // worker, last: the ending of its procedure's table and its detail
    SizeRequest,  // program: the picture whose size the dialog's fields show (image/ImageRequest.cpp)
    Size,         // worker, last: that image's width and height
};

// A record of `kind` with these fields after its name.
Record MakeRecord(RecordKind kind, std::vector<std::string> fields);
// The kind of a record; none for one this protocol does not have, or one
// with the wrong number of fields for its kind (requests: their job's reader
// checks their fields).
std::optional<RecordKind> KindOf(const Record& record);

std::string EncodeRecord(const Record& record);

// Collects bytes as they arrive and hands out whole records. Each byte is
// looked at once, however the bytes are split, and no more than one record
// of at most `limit` bytes is held while it arrives.
class RecordReader
{
public:
    explicit RecordReader(std::size_t limit = kRecordLimit) : m_limit(limit) {}

    void Feed(std::string_view bytes);
    // The next whole record, if one has arrived.
    std::optional<Record> Next();
    // Bytes that cannot be a record of this protocol, a record longer than
    // the limit, or a record of a kind it does not have: the other side is
    // not speaking it, and nothing after that is read.
    bool Malformed() const { return m_malformed; }

private:
    bool TakeLengthByte(char byte);
    void EndRecord();

    std::size_t m_limit;
    std::deque<Record> m_ready;
    Record m_record;             // the fields of the record arriving so far
    std::string m_length;        // the digits of the next field's length so far
    std::size_t m_fieldLeft = 0; // bytes still to come of the field being read
    bool m_inField = false;
    std::size_t m_recordSize = 0;
    bool m_malformed = false;
};

// A text as a field (UTF-8), and back.
std::string FieldOfText(const wxString& text);
wxString TextOfField(const std::string& field);
// A field holding a whole number of at most nine digits, as std::to_string writes it.
std::optional<unsigned> FieldNumber(const std::string& field);

// What the worker reports, record by record.
Record HelloRecord();
Record StageRecord(Stage stage, Amount amount = {});
Record OutcomeRecord(const Outcome& outcome);
Record SizeRecord(unsigned width, unsigned height);
Record FilesRecord(const std::string& source, const std::string& output);

// Each reads a record of its own kind; none for a field it cannot read.
std::optional<int> VersionFromRecord(const Record& record);
std::optional<Stage> StageFromRecord(const Record& record);
// How much of its stage a stage record says is done; nothing counted when unreadable.
Amount AmountFromRecord(const Record& record);
std::optional<EndingReport> ReportFromRecord(const Record& record);
std::optional<PixelSize> SizeFromRecord(const Record& record);
