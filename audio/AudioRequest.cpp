/*
 * A request is checked for its two required texts and carried as a record, whose field positions
 * the enum fixes for the reader to match the order the writer uses.
 */
#include "audio/AudioRequest.h"

#include "audio/AudioOutcomes.h"

namespace
{
// The fields of an audio request, in order after the record's name.
enum AudioRequestField : std::size_t
{
    kSourcePath = 1,
    kLabel,
    // Comes out as 3, since it counts the name at index 0.
    kAudioRequestLength,
};
} // namespace

std::optional<Outcome> AudioRequestRefusal(const AudioRequest& request)
{
    if (request.sourcePath.empty())
        return AudioOutcome(AudioEnding::NoFile);
    if (request.label.empty())
        return AudioOutcome(AudioEnding::NoFormat);
    return std::nullopt;
}

Record AudioRequestRecord(const AudioRequest& request)
{
    return MakeRecord(RecordKind::AudioRequest, {FieldOfText(request.sourcePath), FieldOfText(request.label)});
}

std::optional<AudioRequest> AudioRequestFromRecord(const Record& record)
{
    // The exact length is checked before the fields are indexed; empty texts still pass.
    if (KindOf(record) != RecordKind::AudioRequest || record.size() != kAudioRequestLength)
        return std::nullopt;
    return AudioRequest{TextOfField(record[kSourcePath]), TextOfField(record[kLabel])};
}
