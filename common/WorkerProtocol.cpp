#include "common/WorkerProtocol.h"

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <utility>

namespace
{
// Requests are laid out by their own job (image/ImageJob.cpp,
// audio/AudioJob.cpp), whose readers check their fields.
constexpr size_t kLaidOutByItsJob = SIZE_MAX;

struct KindInfo
{
    RecordKind kind;
    const char* name;
    size_t fields; // after the name
};

const KindInfo kKinds[] = {
    {RecordKind::Hello, "hello", 1},
    {RecordKind::ImageRequest, "image", kLaidOutByItsJob},
    {RecordKind::AudioRequest, "audio", kLaidOutByItsJob},
    {RecordKind::Stage, "stage", 3},
    {RecordKind::Outcome, "outcome", 3},
    {RecordKind::SizeRequest, "size?", kLaidOutByItsJob},
    {RecordKind::Size, "size", 2},
};

const char* const kStageNames[] = {"opening", "converting", "writing"};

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
    for (const std::string& field : record)
        encoded += std::to_string(field.size()) + ":" + field;
    return encoded + "\n";
}

void RecordReader::Feed(const std::string& bytes)
{
    m_buffer += bytes;
}

std::optional<Record> RecordReader::Next()
{
    std::optional<Record> record = Parse();
    if (record && !KindOf(*record))
        m_malformed = true;
    if (m_malformed)
        return std::nullopt;
    return record;
}

std::optional<Record> RecordReader::Parse()
{
    Record record;
    size_t position = m_start;
    while (!m_malformed && position < m_buffer.size())
    {
        if (m_buffer[position] == '\n')
        {
            m_start = position + 1;
            // Drop what has been handed out once it is worth the copy.
            if (m_start == m_buffer.size() || m_start > 65536)
            {
                m_buffer.erase(0, m_start);
                m_start = 0;
            }
            return record;
        }
        const size_t colon = m_buffer.find(':', position);
        if (colon == std::string::npos)
            break;
        const std::optional<long> length = Number(m_buffer.substr(position, colon - position));
        if (!length)
            m_malformed = true;
        else if (m_buffer.size() - (colon + 1) < static_cast<size_t>(*length))
            break;
        else
        {
            record.push_back(m_buffer.substr(colon + 1, *length));
            position = colon + 1 + *length;
        }
    }
    return std::nullopt;
}

std::string Field(const wxString& text)
{
    return text.utf8_string();
}

wxString Text(const std::string& field)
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
    return MakeRecord(RecordKind::Stage, {kStageNames[static_cast<int>(stage)], std::to_string(amount.done),
                                          std::to_string(amount.total)});
}

Record OutcomeRecord(const Outcome& outcome)
{
    return MakeRecord(RecordKind::Outcome, {Field(outcome.caption), Field(outcome.text), std::to_string(outcome.icon)});
}

Record SizeRecord(unsigned width, unsigned height)
{
    return MakeRecord(RecordKind::Size, {std::to_string(width), std::to_string(height)});
}

std::optional<int> VersionFromRecord(const Record& record)
{
    if (KindOf(record) != RecordKind::Hello)
        return std::nullopt;
    const std::optional<long> version = Number(record[1]);
    return version ? std::optional<int>(static_cast<int>(*version)) : std::nullopt;
}

std::optional<Stage> StageFromRecord(const Record& record)
{
    if (KindOf(record) != RecordKind::Stage)
        return std::nullopt;
    for (size_t i = 0; i < std::size(kStageNames); ++i)
        if (record[1] == kStageNames[i])
            return static_cast<Stage>(i);
    return std::nullopt;
}

Amount AmountFromRecord(const Record& record)
{
    if (KindOf(record) != RecordKind::Stage)
        return {};
    const std::optional<long> done = Number(record[2]);
    const std::optional<long> total = Number(record[3]);
    if (!done || !total || *done < 0 || *total < *done)
        return {};
    return {*done, *total};
}

std::optional<Outcome> OutcomeFromRecord(const Record& record)
{
    if (KindOf(record) != RecordKind::Outcome)
        return std::nullopt;
    const std::optional<long> icon = Number(record[3]);
    if (!icon)
        return std::nullopt;
    return Outcome{Text(record[1]), Text(record[2]), *icon};
}

std::optional<ReportedSize> SizeFromRecord(const Record& record)
{
    if (KindOf(record) != RecordKind::Size)
        return std::nullopt;
    const std::optional<long> width = Number(record[1]);
    const std::optional<long> height = Number(record[2]);
    if (!width || !height)
        return std::nullopt;
    return ReportedSize{static_cast<unsigned>(*width), static_cast<unsigned>(*height)};
}
