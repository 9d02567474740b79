#include "InProcessConversion.h"

#include "audio/AudioJob.h"
#include "image/ImageJob.h"

Outcome ConvertImage(const ImageRequest& request, const OutputFolderRule& outputFolder,
                     const ProgressObserver& progress)
{
    return ConvertImageInto(request, outputFolder,
                            [&progress](const ImageRequest& asked, SourceFile& source, OutputFile& output) {
                                return ConvertImage(asked, source, output, progress);
                            });
}

Outcome ConvertAudio(const AudioRequest& request, const OutputFolderRule& outputFolder,
                     const ProgressObserver& progress)
{
    // The worker's ending as the program shows it, as a worker's report would be.
    return ConvertAudioInto(
        request, outputFolder,
        [&progress](const AudioRequest& asked, SourceFile& source, OutputFile& output, const wxString& outputPath) {
            const Outcome outcome = ConvertAudio(asked, source, output, progress);
            return AudioOutcomeShown({outcome.ending, outcome.detail}, output, outputPath).value_or(outcome);
        });
}
