#include "common/WorkerProtocol.h"

#include <cstdlib>

namespace
{
const char* const kStageNames[] = {"opening", "converting", "writing"};

bool HasTag(const Record& record, const char* tag, size_t fields)
{
    return record.size() == fields && record.front() == tag;
}
} // namespace

std::string EncodeRecord(const Record& record)
{
    std::string encoded;
    for (const std::string& field : record)
        encoded += std::to_string(field.size()) + ":" + field;
    return encoded + "\n";
}

void RecordReader::Feed(const char* data, size_t size)
{
    m_buffer.append(data, size);
}

std::optional<Record> RecordReader::Next()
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
        const std::string digits = m_buffer.substr(position, colon - position);
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            m_malformed = true;
        else
        {
            const size_t length = std::strtoul(digits.c_str(), nullptr, 10);
            if (m_buffer.size() - (colon + 1) < length)
                break;
            record.push_back(m_buffer.substr(colon + 1, length));
            position = colon + 1 + length;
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

Record FolderRecord(const wxString& folder)
{
    return {"folder", Field(folder)};
}

Record StageRecord(Stage stage)
{
    return {"stage", kStageNames[static_cast<int>(stage)]};
}

Record OutcomeRecord(const Outcome& outcome)
{
    return {"outcome", Field(outcome.caption), Field(outcome.text), std::to_string(outcome.icon)};
}

std::optional<Stage> StageFromRecord(const Record& record)
{
    if (!HasTag(record, "stage", 2))
        return std::nullopt;
    for (size_t i = 0; i < std::size(kStageNames); ++i)
        if (record[1] == kStageNames[i])
            return static_cast<Stage>(i);
    return std::nullopt;
}

std::optional<Outcome> OutcomeFromRecord(const Record& record)
{
    if (!HasTag(record, "outcome", 4))
        return std::nullopt;
    return Outcome{Text(record[1]), Text(record[2]), std::strtol(record[3].c_str(), nullptr, 10)};
}

std::optional<wxString> FolderFromRecord(const Record& record)
{
    if (!HasTag(record, "folder", 2))
        return std::nullopt;
    return Text(record[1]);
}
