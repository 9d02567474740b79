/*
 * Turns the messages between the program and its worker into records of strings, and those into
 * bytes and back. On the way out, a typed builder goes through MakeRecord and the result through
 * EncodeRecord; on the way in, RecordReader collects bytes until a record is whole, and the typed
 * readers take its fields apart. Both directions share the tables of kinds and stages, so a name
 * is spelled in one place. Info is the gate: a record whose name or field count matches no row has
 * no kind, and the typed readers refuse it.
 */
#include "common/WorkerProtocol.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace
{
// Requests are laid out by their own medium (image/ImageRequest.cpp,
// audio/AudioRequest.cpp), whose readers check their fields.
constexpr size_t kLaidOutByItsJob = SIZE_MAX;

struct KindInfo
{
    RecordKind kind;
    const char* name;
    // The record itself is one longer, as its name comes first: "size" has 2 fields here and a
    // record size of 3.
    size_t fields; // after the name
};

const KindInfo kKinds[] = {
    {RecordKind::Hello, "hello", 1},
    {RecordKind::Files, "files", 2},
    {RecordKind::ImageRequest, "image", kLaidOutByItsJob},
    {RecordKind::AudioRequest, "audio", kLaidOutByItsJob},
    {RecordKind::Stage, "stage", 3},
    {RecordKind::Outcome, "outcome", 2},
    {RecordKind::SizeRequest, "size?", kLaidOutByItsJob},
    {RecordKind::Size, "size", 2},
};

struct StageInfo
{
    Stage stage;
    const char* name;
};

const StageInfo kStages[] = {
    {Stage::Opening, "opening"},
    {Stage::Converting, "converting"},
    {Stage::Writing, "writing"},
};

const char* StageName(Stage stage)
{
    for (const StageInfo& info : kStages)
        if (info.stage == stage)
            return info.name;
    return "";
}

const KindInfo* Info(const Record& record)
{
    for (const KindInfo& info : kKinds)
        if (!record.empty() && record.front() == info.name &&
            (info.fields == kLaidOutByItsJob || record.size() == info.fields + 1))
            return &info;
    return nullptr;
}

const char* Name(RecordKind kind)
{
    for (const KindInfo& info : kKinds)
        if (info.kind == kind)
            return info.name;
    return "";
}

// A whole decimal number of at most nine digits.
std::optional<long> Number(const std::string& text)
{
    // Nine digits reach at most 999999999, which fits even a 32-bit long, so strtol cannot
    // overflow. Signs and spaces are refused, leading zeros are not.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::strtol(text.c_str(), nullptr, 10);
}
} // namespace

Record MakeRecord(RecordKind kind, std::vector<std::string> fields)
{
    Record record{Name(kind)};
    for (std::string& field : fields)
        record.push_back(std::move(field));
    return record;
}

std::optional<RecordKind> KindOf(const Record& record)
{
    if (const KindInfo* info = Info(record))
        return info->kind;
    return std::nullopt;
}

std::string EncodeRecord(const Record& record)
{
    std::string encoded;
    // {"size", "640", "480"} becomes "4:size3:6403:480" and the newline.
    for (const std::string& field : record)
        encoded += std::to_string(field.size()) + ":" + field;
    return encoded + "\n";
}

void RecordReader::Feed(std::string_view bytes)
{
    size_t position = 0;
    while (!m_malformed && position < bytes.size())
    {
        if (m_inField)
        {
            // Field bytes are copied in bulk and not examined, so colons and newlines among them
            // are plain data. Their number was already added to m_recordSize when the colon was
            // read.
            const size_t taken = std::min(m_fieldLeft, bytes.size() - position);
            m_record.back().append(bytes.data() + position, taken);
            position += taken;
            m_fieldLeft -= taken;
            m_inField = m_fieldLeft > 0;
            continue;
        }
        const char byte = bytes[position++];
        ++m_recordSize;
        // A newline ends a record only where a new length could start; after a digit it goes to
        // TakeLengthByte, which refuses it.
        if (byte == '\n' && m_length.empty())
            EndRecord();
        else if (!TakeLengthByte(byte))
            m_malformed = true;
        if (m_recordSize > m_limit)
            m_malformed = true;
    }
}

// A length is the digits of a whole number and a colon; the colon starts
// the field, which must still fit in the record.
bool RecordReader::TakeLengthByte(char byte)
{
    if (byte != ':')
    {
        m_length += byte;
        return byte >= '0' && byte <= '9' && m_length.size() <= 9;
    }
    const std::optional<long> length = Number(m_length);
    m_length.clear();
    // The 1 keeps room for the closing newline. With a limit of 4096, a first field announced as
    // "4090:" just fits (5 + 4090 + 1), while "4091:" is refused. The check comes before the
    // reserve, so an announced length cannot claim memory beyond the limit.
    if (!length || m_recordSize + static_cast<size_t>(*length) + 1 > m_limit)
        return false;
    m_record.emplace_back();
    m_record.back().reserve(static_cast<size_t>(*length));
    m_fieldLeft = static_cast<size_t>(*length);
    m_recordSize += m_fieldLeft;
    // An empty field, "0:", is complete at its colon, and the next byte is again a length or the
    // newline.
    m_inField = m_fieldLeft > 0;
    return true;
}

void RecordReader::EndRecord()
{
    // A lone newline ends here too: a record without fields has no kind.
    if (!KindOf(m_record))
        m_malformed = true;
    else
        m_ready.push_back(std::move(m_record));
    // Moving from the vector leaves its contents unspecified, so it is cleared before the next
    // record uses it.
    m_record.clear();
    m_recordSize = 0;
}

std::optional<Record> RecordReader::Next()
{
    if (m_ready.empty())
        return std::nullopt;
    Record record = std::move(m_ready.front());
    m_ready.pop_front();
    return record;
}

std::string FieldOfText(const wxString& text)
{
    return text.utf8_string();
}

wxString TextOfField(const std::string& field)
{
    return wxString::FromUTF8(field);
}

std::optional<unsigned> FieldNumber(const std::string& field)
{
    const std::optional<long> number = Number(field);
    return number ? std::optional<unsigned>(static_cast<unsigned>(*number)) : std::nullopt;
}

Record HelloRecord()
{
    return MakeRecord(RecordKind::Hello, {std::to_string(kProtocolVersion)});
}

Record StageRecord(Stage stage, Amount amount)
{
    return MakeRecord(RecordKind::Stage, {StageName(stage), std::to_string(amount.done), std::to_string(amount.total)});
}

Record OutcomeRecord(const Outcome& outcome)
{
    return MakeRecord(RecordKind::Outcome, {std::to_string(outcome.ending), outcome.detail});
}

Record FilesRecord(const std::string& source, const std::string& output)
{
    return MakeRecord(RecordKind::Files, {source, output});
}

Record SizeRecord(unsigned width, unsigned height)
{
    return MakeRecord(RecordKind::Size, {std::to_string(width), std::to_string(height)});
}

std::optional<int> VersionFromRecord(const Record& record)
{
    // An unknown kind compares unequal as well. Past this check the field count is right, so the
    // indexing below stays in range; the other readers rely on the same.
    if (KindOf(record) != RecordKind::Hello)
        return std::nullopt;
    const std::optional<long> version = Number(record[1]);
    return version ? std::optional<int>(static_cast<int>(*version)) : std::nullopt;
}

std::optional<Stage> StageFromRecord(const Record& record)
{
    if (KindOf(record) != RecordKind::Stage)
        return std::nullopt;
    for (const StageInfo& info : kStages)
        if (record[1] == info.name)
            return info.stage;
    return std::nullopt;
}

Amount AmountFromRecord(const Record& record)
{
    if (KindOf(record) != RecordKind::Stage)
        return {};
    const std::optional<long> done = Number(record[2]);
    const std::optional<long> total = Number(record[3]);
    // 5 of 3 is refused, 0 of 0 is accepted. A count of more than nine digits is unreadable and
    // also gives an empty amount.
    if (!done || !total || *done < 0 || *total < *done)
        return {};
    return {*done, *total};
}

std::optional<EndingReport> ReportFromRecord(const Record& record)
{
    if (KindOf(record) != RecordKind::Outcome)
        return std::nullopt;
    const std::optional<long> ending = Number(record[1]);
    // A detail that is too long refuses the whole report instead of being cut. The ending is
    // checked only as a number here, not against a table's rows.
    if (!ending || record[2].size() > kDetailLimit)
        return std::nullopt;
    return EndingReport{static_cast<size_t>(*ending), record[2]};
}

std::optional<PixelSize> SizeFromRecord(const Record& record)
{
    if (KindOf(record) != RecordKind::Size)
        return std::nullopt;
    const std::optional<long> width = Number(record[1]);
    const std::optional<long> height = Number(record[2]);
    if (!width || !height)
        return std::nullopt;
    return PixelSize{static_cast<unsigned>(*width), static_cast<unsigned>(*height)};
}
