/*
 * Runs real sound files through the audio conversion and reads the results back to check their
 * format, length, samples, pitch and tags. A shared fixture gives a test its own temporary folder
 * and hands ConvertAudio a rule that places the output inside it, noting when the rule is asked.
 * Most tests walk a table of cases: make or pick a source, convert it, compare the outcome with
 * the expected one, then inspect the file or make sure there is none. Some repeat the job through
 * the worker, whose results are looked up with ProgramOutput rather than in the fixture's folder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <wx/defs.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include <textidentificationframe.h>

#include "AudioFixtures.h"
#include "ExpectedOutcomes.h"
#include "Fixtures.h"
#include "PosixOnlyFiles.h"
#include "TagFixtures.h"
#include "TaggedSources.h"
#include "TempFolder.h"
#include "InProcessConversion.h"
#include "audio/AudioJob.h"
#include "audio/AudioFormats.h"
#include "common/OutputPaths.h"
#include "common/WorkerJob.h"

namespace
{
// Container and encoding joined as libsndfile keeps them in SF_INFO, so the same constants serve
// to write a source and to compare the format of a result.
constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int kWav24 = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
constexpr int kWavFloat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
constexpr int kOgg = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
constexpr int kMp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;

// Not a multiple of the 1024-frame block, so the last block is a short one.
constexpr sf_count_t kFrames = 5000;

// A plain char literal would be converted by the current locale; this reads it as UTF-8 wherever
// the test runs, which accented file names need.
wxString U8(const char* text)
{
    return wxString::FromUTF8(text);
}

using namespace expected::audio;

// Asks about the path itself without following a link, so a link left behind counts even if it
// leads nowhere. A missing path, or one that cannot be examined, gives false and does not throw.
bool Exists(const wxString& path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(FileSystemPath(path), error));
}

// A temporary folder whose Conversioni/Audio is the output folder, and a
// rule that notes every time the conversion asks for it.
class AudioConversion : public ::testing::Test
{
protected:
    // Runs the conversion in this process. The rule is called by ConvertAudio at the moment it
    // wants the folder, so what lands in kinds shows whether, and how many times, it got that far.
    Outcome Convert(const wxString& source, const wxString& label)
    {
        return ConvertAudio({source, label}, [this](OutputKind kind) {
            kinds.push_back(kind);
            return OutputFolderIn(tmp.Path() + "/", kind);
        });
    }
    wxString OutputFolderPath() const { return tmp / "Conversioni/Audio"; }
    wxString Output(const wxString& fileName) const { return OutputFolderPath() + "/" + fileName; }
    // For tests that must put a file in the output folder before the first conversion has made it.
    // Missing parents are made too.
    void MakeOutputFolder() const { wxFileName::Mkdir(OutputFolderPath(), 0777, wxPATH_MKDIR_FULL); }

    // A failed write is recorded but does not stop the test, since gtest's ASSERT macros cannot be
    // used in a function that returns a value. The name's extension need not match the format in
    // the spec, and may be absent.
    wxString MakeSound(const wxString& name, const SoundSpec& sound)
    {
        const wxString path = tmp / name;
        EXPECT_TRUE(WriteSound(path, sound)) << name;
        return path;
    }

    TempFolder tmp;
    // Grows over all conversions of a test, so a test that compares the whole list in a loop
    // clears it before each case.
    std::vector<OutputKind> kinds;
};

// Seven sources by three targets, less six channels into MP3, make 20 conversions.
TEST_F(AudioConversion, ConvertsEverySourceToEveryTargetKeepingRateAndChannels)
{
    struct Source
    {
        const char* name;
        SoundSpec sound;
    };
    const Source sources[] = {
        {"mono16.wav", {kWav16, 1, 22050, kFrames}}, {"stereo16.wav", {kWav16, 2, 44100, kFrames}},
        {"pcm24.wav", {kWav24, 2, 48000, kFrames}},  {"float.wav", {kWavFloat, 1, 32000, kFrames}},
        {"six.wav", {kWav16, 6, 48000, kFrames}},    {"mono.ogg", {kOgg, 1, 44100, kFrames}},
        {"stereo.mp3", {kMp3, 2, 44100, kFrames}},
    };
    struct Target
    {
        const char* label;
        const char* extension;
        int format;
    };
    const Target targets[] = {
        {"WAV", "wav", kWav16},
        {"OGG", "ogg", kOgg},
        {"MP3", "mp3", kMp3},
    };
    for (const Source& source : sources)
    {
        const wxString path = MakeSound(source.name, source.sound);
        // Taken from the written file and not assumed to be kFrames, because the OGG and MP3
        // sources have been through an encoder.
        const sf_count_t sourceFrames = SoundInfo(path).frames;
        for (const Target& target : targets)
        {
            if (source.sound.channels > 2 && target.format == kMp3)
                continue; // refused, see below
            SCOPED_TRACE(std::string(source.name) + " -> " + target.label);
            const wxString output = Output(wxFileName(path).GetName() + "." + target.extension);

            EXPECT_EQ(Convert(path, target.label), kConverted);
            const SF_INFO info = SoundInfo(output);
            // The comparison covers the encoding as well, so a 24-bit or float WAV must come out
            // as 16-bit WAV.
            EXPECT_EQ(info.format, target.format);
            EXPECT_EQ(info.channels, source.sound.channels);
            EXPECT_EQ(info.samplerate, source.sound.sampleRate);
            // All three codecs give back the source's exact length (the MP3
            // encoder writes a gapless header).
            EXPECT_EQ(info.frames, sourceFrames);
        }
    }
}

// WAV has no lossy step, so samples can be compared one by one. They are interleaved: equal values
// at the same index mean the same frame and the same channel, and swapped channels would show.
TEST_F(AudioConversion, WavToWavKeepsEverySampleOnItsChannel)
{
    const SoundSpec sounds[] = {
        {kWav16, 2, 44100, kFrames},
        {kWav24, 3, 48000, kFrames},
        {kWavFloat, 6, 44100, kFrames},
    };
    for (const SoundSpec& sound : sounds)
    {
        SCOPED_TRACE(sound.channels);
        const wxString path = MakeSound("lossless.wav", sound);
        ASSERT_EQ(Convert(path, "WAV"), kConverted);
        const std::vector<float> expected = ReadSamples(path);
        const std::vector<float> actual = ReadSamples(Output("lossless.wav"));
        // Must stop the test here if the sizes differ, or the loop below could read past the end
        // of the shorter list.
        ASSERT_EQ(actual.size(), expected.size());
        // Rewriting as 16-bit PCM moves a sample by at most a step or so.
        for (size_t i = 0; i < actual.size(); ++i)
            ASSERT_NEAR(actual[i], expected[i], 2.0 / 32768) << "sample " << i;
    }
}

TEST_F(AudioConversion, InputChecksComeBeforeTheOutputFolder)
{
    struct Case
    {
        const char* source;
        const char* label;
        Outcome expected;
    };
    // With both fields empty the missing file is reported first. The third source need not exist,
    // as the missing format is noticed before anything is opened.
    const Case cases[] = {
        {"", "MP3", kNoFile},
        {"", "", kNoFile},
        {"/musica/brano.wav", "", kNoFormat},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Convert(c.source, c.label), c.expected) << c.source << " / " << c.label;
    // The rule was not asked even once, and so no folder was made.
    EXPECT_TRUE(kinds.empty());
    EXPECT_FALSE(wxFileName::DirExists(tmp / "Conversioni"));
}

// The other side of the input checks: once both fields are filled the folder is asked for, exactly
// once, before the source or the format is refused. So the folder stays, even for a label that has
// no format.
TEST_F(AudioConversion, RefusalsLeaveTheOutputFolderAndNoOutput)
{
    WriteBytes(tmp / "testo.wav", "questo non è audio\n");
    const wxString six = MakeSound("sei.wav", {kWav16, 6, 44100, kFrames});
    const wxString three = MakeSound("tre.wav", {kWav16, 3, 44100, kFrames});
    const wxString stereo = MakeSound("due.wav", {kWav16, 2, 44100, kFrames});
    struct Case
    {
        wxString source;
        const char* label;
        const char* output;
        Outcome expected;
    };
    // The label "mp3" in small letters gets as far as the channel count, which shows that labels
    // match whatever their case; otherwise it would be an unsupported format. The file manca.wav
    // is not made at all.
    const Case cases[] = {
        {tmp / "testo.wav", "MP3", "testo.mp3", kSourceDoesNotOpen},
        {tmp / "manca.wav", "WAV", "manca.wav", kSourceDoesNotOpen},
        {six, "MP3", "sei.mp3", TooManyChannels(6)},
        {three, "mp3", "tre.mp3", TooManyChannels(3)},
        {stereo, "FLAC", "due.flac", kUnsupportedFormat},
    };
    for (const Case& c : cases)
    {
        kinds.clear();
        EXPECT_EQ(Convert(c.source, c.label), c.expected) << c.output;
        EXPECT_EQ(kinds, std::vector<OutputKind>{OutputKind::Audio});
        EXPECT_TRUE(wxFileName::DirExists(OutputFolderPath()));
        EXPECT_FALSE(Exists(Output(c.output))) << c.output;
    }
}

TEST_F(AudioConversion, NamesTheOutputAfterTheSourceAndReplacesAnOldOne)
{
    struct Case
    {
        const char* source;
        const char* label;
        const char* output;
    };
    // Only the last extension is replaced, so a.b.wav gives a.b.mp3. A name without one simply
    // gains the target's, and the label "Ogg" still gives a lower-case extension.
    const Case cases[] = {
        {"a.b.wav", "MP3", "a.b.mp3"},
        {"track", "MP3", "track.mp3"},
        {"città del sole è qui.wav", "Ogg", "città del sole è qui.ogg"},
    };
    MakeOutputFolder();
    for (const Case& c : cases)
    {
        const wxString source = MakeSound(U8(c.source), {kWav16, 2, 44100, kFrames});
        const wxString output = Output(U8(c.output));
        // This text is no sound, so finding kFrames frames at the same path afterwards proves that
        // it was replaced.
        WriteBytes(output, "un vecchio risultato");
        kinds.clear();
        EXPECT_EQ(Convert(source, c.label), kConverted) << c.source;
        EXPECT_EQ(kinds, std::vector<OutputKind>{OutputKind::Audio});
        EXPECT_EQ(SoundInfo(output).frames, kFrames) << c.output;
    }
}

// No frames is a valid sound and not a read error: the outcome is success and the result opens
// with a length of zero.
TEST_F(AudioConversion, SourceWithoutFramesGivesOutputWithoutFrames)
{
    const wxString source = MakeSound("vuoto.wav", {kWav16, 2, 44100, 0});
    for (const char* label : {"WAV", "OGG", "MP3"})
    {
        EXPECT_EQ(Convert(source, label), kConverted) << label;
        EXPECT_EQ(SoundInfo(Output("vuoto." + wxString(label).Lower())).frames, 0) << label;
    }
}

TEST_F(AudioConversion, AFolderThatCannotBeMadeIsSaidForWhatItIs)
{
    // A plain file where the output folder should go: the folder cannot be made.
    WriteBytes(tmp / "blocco", "");
    // The source is a good one, so the folder is the only thing that can go wrong.
    const wxString source = MakeSound("brano.wav", {kWav16, 2, 44100, kFrames});
    // Calls ConvertAudio directly because the fixture's rule would build the folder in tmp. The
    // slash at the end makes the plain file the parent of the folders to come.
    const Outcome outcome =
        ConvertAudio({source, "MP3"}, [this](OutputKind kind) { return OutputFolderIn(tmp / "blocco/", kind); });
    EXPECT_EQ(outcome, expected::kFolderNotCreated);
}

TEST_F(AudioConversion, NeverWritesOverItsOwnSource)
{
    MakeOutputFolder();
    // The source sits in the output folder and the target is WAV, so the result's path would be
    // the source's own.
    const wxString source = MakeSound("Conversioni/Audio/brano.wav", {kWav16, 2, 44100, kFrames});
    const std::string before = FileBytes(source);
    // The same file reached through a link at the output path.
    wxFileName::Mkdir(tmp / "link/Conversioni/Audio", 0777, wxPATH_MKDIR_FULL);
    struct Case
    {
        const char* what;
        wxString outputFolder;
    };
    // Both lead to one folder, but the second differs as text, so comparing path strings would not
    // notice that source and target are the same file.
    std::vector<Case> cases = {
        {"same spelling", tmp / "Conversioni/Audio"},
        {"another spelling", tmp / "Conversioni/../Conversioni/./Audio"},
    };
    // Where a link cannot be made this case is left out and the other two still run.
    if (MakeLink(source, tmp / "link/Conversioni/Audio/brano.wav"))
        cases.push_back({"a link", tmp / "link/Conversioni/Audio"});
    for (const Case& c : cases)
    {
        // The rule returns the folder just as it is spelled in the case, so that spelling reaches
        // the check unchanged.
        const Outcome outcome = ConvertAudio({source, "WAV"}, [&](OutputKind) { return c.outputFolder; });
        EXPECT_EQ(outcome, kSourceIsTarget) << c.what;
        // The contents are compared because a source that had been emptied or rewritten would
        // still exist.
        EXPECT_EQ(FileBytes(source), before) << c.what;
    }
}

TEST_F(AudioConversion, DamagedSourceIsAFailureAndLeavesNoOutput)
{
    struct Case
    {
        const char* name;
        SoundSpec sound;
        char filler;
    };
    // A run of bytes over the middle of the data: the decoder loses its
    // footing and gives up part way, flagging an error on the handle.
    const Case cases[] = {
        {"rotto.flac", {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, 100000}, '\xff'},
        {"rotto.mp3", {kMp3, 2, 44100, 200000}, '\0'},
    };
    for (const Case& c : cases)
    {
        const wxString source = MakeSound(c.name, c.sound);
        std::string bytes = FileBytes(source);
        // Puts 4096 filler bytes in place of 4096 others, so the length stays the same and the
        // start of the file is whole. The source therefore opens, and the failure comes while
        // reading it.
        bytes.replace(bytes.size() / 2, 4096, 4096, c.filler);
        WriteBytes(source, bytes);
        for (const char* label : {"WAV", "OGG", "MP3"})
        {
            const wxString output = Output(wxFileName(source).GetName() + "." + wxString(label).Lower());
            // The sound before the damage can still be decoded, but a shortened result must not
            // pass as a success.
            EXPECT_EQ(Convert(source, label), kReadFailed) << c.name << " -> " << label;
            EXPECT_FALSE(Exists(output)) << c.name << " -> " << label;
        }
    }
}

// What each target's own form must be, beyond its fields.
void ExpectTheTargetsForm(const wxString& result, const char* label)
{
    const auto name = FileSystemPath(result);
    if (wxString(label) == "MP3")
    {
        // The false skips the audio properties, as only the tags matter here. The native path
        // string suits TagLib on each platform, wide on Windows and narrow elsewhere.
        TagLib::MPEG::File mp3(name.c_str(), false);
        // An ASSERT leaves only this function; the calling test goes on with its own checks.
        ASSERT_TRUE(mp3.hasID3v2Tag());
        EXPECT_EQ(mp3.ID3v2Tag()->header()->majorVersion(), 3u);
        EXPECT_TRUE(mp3.hasID3v1Tag());
        // TagLib rebuilds the year (read back as TDRC) and the genre for
        // version 2.3, in ISO 8859-1 when they fit it.
        for (TagLib::ID3v2::Frame* frame : mp3.ID3v2Tag()->frameList())
        {
            const TagLib::ByteVector id = frame->frameID();
            // Null for frames that are not text frames, such as pictures, which the encoding check
            // then passes over.
            auto* text = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(frame);
            if (text && id != "TDRC" && id != "TCON")
            {
                EXPECT_EQ(text->textEncoding(), TagLib::String::UTF16) << frame->frameID().data();
            }
        }
    }
    if (wxString(label) == "WAV")
    {
        TagLib::RIFF::WAV::File wav(name.c_str(), false);
        EXPECT_TRUE(wav.hasID3v2Tag());
        ASSERT_TRUE(wav.hasInfoTag());
        // The title is the one the tagged sources carry, so this function suits only results made
        // from them. The INFO list is checked beside the id3 chunk because some readers look at
        // just one of the two.
        EXPECT_EQ(wav.InfoTag()->fieldText("INAM").to8Bit(true), "Čajkovskij: Valzer dei fiori");
    }
}

#ifndef _WIN32
// What ffprobe, another reader, sees of the result: its tags, lower-cased,
// and its pictures, each as an attached picture stream.
struct Probed
{
    // When the sound stream and the file both have a tag of the same name, the line printed last
    // wins.
    std::map<std::string, std::string> tags;
    int pictures = 0;
    std::string firstPicture;
};

// Gives what the command writes to its standard output. Its exit status is not looked at, and a
// command that prints nothing gives an empty string, which then fails the comparisons in the test.
std::string CommandOutput(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char block[4096];
        // Appends by count and not as a C string, so zero bytes are kept; a count of zero ends the
        // loop.
        for (std::size_t n; (n = fread(block, 1, sizeof block, pipe)) > 0;)
            output.append(block, n);
        pclose(pipe);
    }
    return output;
}

Probed Probe(const wxString& path, const TempFolder& tmp)
{
    const std::string file = "'" + path.utf8_string() + "'";
    Probed probed;
    // The sound's own tags and the file's: each picture stream has tags of
    // its own (its description as its title).
    std::istringstream lines(CommandOutput(
        "ffprobe -v error -select_streams a -show_entries format_tags:stream_tags -of default=nw=1 " + file));
    for (std::string line; std::getline(lines, line);)
    {
        // Splits at the first equals sign, so others stay in the value. In "TAG:TITLE=Sole" it is
        // at 9, and the 5 characters from 4 on give "title" once lower-cased. Names are
        // lower-cased because containers differ in how they write them.
        const std::size_t equals = line.find('=');
        if (line.rfind("TAG:", 0) == 0 && equals != std::string::npos)
            probed.tags[wxString::FromUTF8(line.substr(4, equals - 4)).Lower().utf8_string()] = line.substr(equals + 1);
    }
    std::istringstream pictures(CommandOutput("ffprobe -v error -select_streams v -show_entries "
                                              "stream_disposition=attached_pic -of default=nw=1 " +
                                              file));
    // Adds one for each matching line, as a true comparison counts as 1.
    for (std::string line; std::getline(pictures, line);)
        probed.pictures += line == "DISPOSITION:attached_pic=1";
    const wxString picture = tmp / "estratta.bin";
    // Copies the first picture's data without encoding it again, so it can be compared byte for
    // byte with the cover. The -y lets a probe write over the file of the one before.
    CommandOutput("ffmpeg -nostdin -v error -y -i " + file + " -map 0:v:0 -c copy -f data '" + picture.utf8_string() +
                  "'");
    probed.firstPicture = FileBytes(picture);
    return probed;
}
#endif

// One table: a source of each kind with every field and two covers, into
// each target, in this process and through the locked-down worker.
TEST_F(AudioConversion, EveryFieldAndTheCoversTravelFromEverySourceToEveryTarget)
{
    ProgramOutput program;
    const TrackTags every = EveryField();
    for (const TaggedSource& source : kTaggedSources)
    {
        const wxString path = MakeTaggedSource(tmp, source.name, every);
        // What is expected depends on the source alone: the same set is asked of all three
        // targets, so none of them may lose a field the source kept.
        const TrackTags expected = AsKeptBy(source, every);
        for (const char* label : {"MP3", "OGG", "WAV"})
        {
            SCOPED_TRACE(std::string(source.name) + " -> " + label);
            // The results are named tutto whatever the kind of source, so each source's results
            // take the place of the previous one's.
            const wxString fileName = wxString("tutto.") + wxString(label).Lower();
            ASSERT_EQ(Convert(path, label), kConverted);
            const wxString result = Output(fileName);
            const TrackTags read = TagsInFile(result);
            EXPECT_EQ(read.fields, expected.fields);
            // Compared inside EXPECT_TRUE so that a failure prints the number of pictures and not
            // their bytes.
            EXPECT_TRUE(read.pictures == expected.pictures) << read.pictures.size() << " pictures";
            ExpectTheTargetsForm(result, label);
#ifndef _WIN32
            // Not const, because looking up a tag with brackets adds it when missing. A missing
            // tag then reads as an empty string and fails.
            Probed probed = Probe(result, tmp);
            EXPECT_EQ(probed.tags["title"], "Čajkovskij: Valzer dei fiori");
            EXPECT_EQ(probed.tags["artist"], "東京フィル");
            EXPECT_EQ(probed.tags["album"], "Beyoncé – Ω");
            EXPECT_EQ(probed.tags["copyright"], "© 2024 Quarbo");
            // FFmpeg reads a WAV's INFO list and, when it finds one, passes
            // over its id3 chunk's texts, though not its pictures.
            if (wxString(label) != "WAV")
            {
                EXPECT_EQ(probed.tags["composer"], "Pëtr Il'ič Čajkovskij");
            }
            EXPECT_EQ(probed.pictures, 2);
            // The first picture must still be the first, so the order of the covers counts as well
            // as their contents.
            EXPECT_TRUE(probed.firstPicture == expected.pictures[0].bytes);
#endif
            // The same request through the worker must give the same fields and pictures, although
            // its result lands in another folder.
            ASSERT_EQ(ConvertAudioInWorker({path, label}, WorkerOptions{}), kConverted);
            const TrackTags fromWorker = TagsInFile(ProgramOutput::File("Audio", fileName));
            EXPECT_EQ(fromWorker.fields, expected.fields);
            EXPECT_TRUE(fromWorker.pictures == expected.pictures);
        }
    }
}

// A Vorbis comment shorter than the one libsndfile wrote takes fewer pages:
// TagLib then cuts the rest of the file shorter.
TEST_F(AudioConversion, AShortTagGoesInAsWellAsALongOne)
{
    TrackTags one;
    one.fields = {{"TITLE", "Sì"}};
    const wxString source = MakeSound("corto.wav", {kWav16, 2, 44100, kFrames});
    ASSERT_TRUE(TagFile(source, one));
    for (const char* label : {"MP3", "OGG", "WAV"})
    {
        SCOPED_TRACE(label);
        ASSERT_EQ(Convert(source, label), kConverted);
        const wxString result = Output(wxString("corto.") + wxString(label).Lower());
        EXPECT_EQ(TagsInFile(result).fields, one.fields);
        // The unchanged length shows that rewriting the file around the tag took nothing from the
        // sound.
        EXPECT_EQ(SoundInfo(result).frames, kFrames);
    }
}

// Where the tag starts in a tagged MP3, WAV or M4A of TaggedSources.h. (A
// FLAC whose tag blocks lie does not open at all: libFLAC reads them itself
// and refuses the stream.)
std::size_t TagStart(const std::string& bytes, const wxString& name)
{
    // The file must really hold its tag, since the searches below have no answer for one without.
    // An ID3v2 tag is the very start of an MP3. In a WAV the position is that of the chunk's name.
    // In an MP4 the four bytes before "ilst" are the atom's size, so the result points at the
    // size.
    if (name.EndsWith(".mp3"))
        return 0;
    if (name.EndsWith(".wav"))
        return bytes.find("ID3 ");
    return bytes.find("ilst") - 4;
}

// A tag that cannot be read is no reason to refuse the sound: the conversion succeeds, and the
// result has no fields or pictures at all.
TEST_F(AudioConversion, SourceWithADamagedTagConvertsWithoutIt)
{
    const TrackTags every = EveryField();
    struct Case
    {
        const char* what;
        const char* source;
        // The damage, at the tag's first byte.
        std::string (*damage)(std::string bytes, std::size_t tag);
    };
    // In the MP3, 10 bytes of tag header and 4 of frame name put the first frame's size at 14. The
    // WAV ends 500 bytes after its chunk begins, short of the length the chunk declares. In the
    // M4A the list's own size becomes 0x7fffffff, about 2 GB.
    const Case cases[] = {
        {"an ID3v2 frame larger than its tag", "tutto.mp3",
         [](std::string bytes, std::size_t tag) { return bytes.replace(tag + 14, 4, "\x7f\x7f\x7f\x7f"); }},
        {"an id3 chunk cut short", "tutto.wav",
         [](std::string bytes, std::size_t tag) { return bytes.substr(0, tag + 500); }},
        {"an MP4 tag list larger than the file", "tutto.m4a",
         [](std::string bytes, std::size_t tag) { return bytes.replace(tag, 4, "\x7f\xff\xff\xff"); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const wxString path = MakeTaggedSource(tmp, c.source, every);
        const std::string bytes = FileBytes(path);
        WriteBytes(path, c.damage(bytes, TagStart(bytes, path)));
        for (const char* label : {"MP3", "OGG", "WAV"})
        {
            SCOPED_TRACE(label);
            ASSERT_EQ(Convert(path, label), kConverted);
            const TrackTags read = TagsInFile(Output(wxString("tutto.") + wxString(label).Lower()));
            EXPECT_TRUE(read.empty()) << read.fields.size() << " fields, " << read.pictures.size() << " pictures";
        }
    }
}

// The source has no extension and changes format in each round, so it must be recognised by its
// contents. The results must not gain a tag that the source did not have.
TEST_F(AudioConversion, SourceWithoutTagsGivesResultWithoutTags)
{
    for (const int format : {kWav16, kOgg, kMp3})
    {
        const wxString source = MakeSound("spoglio", {format, 1, 22050, kFrames});
        for (const char* label : {"WAV", "OGG", "MP3"})
        {
            ASSERT_EQ(Convert(source, label), kConverted) << label;
            EXPECT_EQ(TagsOf(Output("spoglio." + wxString(label).Lower())), SoundTags{}) << format << " -> " << label;
        }
    }
}

TEST(AudioFormats, MP3TakesItsOwnRatesOnlyAndTheOthersKeepTheSourceRate)
{
    struct Case
    {
        const char* label;
        int source;
        int written;
    };
    // A rate MP3 has is kept. Multiples are divided down: 176400 is four times 44100 and gives
    // that, not 48000. Above the highest, 50000 drops to 48000. In between the rate goes up: 37800
    // becomes 44100 although 32000 is nearer, so no part of the sound is cut off. 7000 rises to
    // the lowest, 8000.
    const Case cases[] = {
        {"MP3", 44100, 44100},  {"MP3", 48000, 48000}, {"MP3", 8000, 8000},    {"MP3", 96000, 48000},
        {"MP3", 192000, 48000}, {"MP3", 88200, 44100}, {"MP3", 176400, 44100}, {"MP3", 50000, 48000},
        {"MP3", 37800, 44100},  {"MP3", 7000, 8000},   {"WAV", 96000, 96000},  {"OGG", 88200, 88200},
        {"WAV", 37800, 37800},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TargetSampleRate(*FindAudioFormat(c.label), c.source), c.written) << c.label << " " << c.source;
}

// A worker loads FFmpeg before it locks itself down for every sound but
// those whose name says libsndfile reads them by itself.
TEST(AudioFormats, OnlyLibsndfilesOwnFormatsAreReadWithoutFfmpeg)
{
    struct Case
    {
        const char* path;
        bool mayNeedFfmpeg;
    };
    // Judged by the path alone, as none of these files exists. Capitals make no difference, a name
    // without an extension may need FFmpeg, and a folder called suoni.wav does not make its
    // contents a WAV.
    const Case cases[] = {
        {"/suoni/voce.wav", false},    {"/suoni/VOCE.WAV", false}, {"/suoni/brano.flac", false},
        {"/suoni/brano.mp3", true},    {"/suoni/brano.ogg", true}, {"/suoni/nota.opus", true},
        {"/suoni/voce.m4a", true},     {"/suoni/nota.wma", true},  {"/suoni/senza-estensione", true},
        {"/suoni.wav/nota.aac", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MayNeedFfmpeg(c.path), c.mayNeedFfmpeg) << c.path;
}

TEST_F(AudioConversion, HighRateSourceBecomesAnMP3ThatSoundsTheSame)
{
    struct Case
    {
        int sourceRate;
        int mp3Rate;
    };
    for (const Case c : {Case{96000, 48000}, Case{88200, 44100}})
    {
        SCOPED_TRACE(c.sourceRate);
        // One and a half seconds: 144000 frames at 96000, which must become about 72000 at 48000.
        const sf_count_t frames = c.sourceRate * 3 / 2;
        const wxString source = tmp / "alta.wav";
        ASSERT_TRUE(WriteTone(source, {kWav24, 2, c.sourceRate, frames}, 1000));
        ASSERT_EQ(Convert(source, "MP3"), kConverted);
        const wxString mp3 = Output("alta.mp3");
        const SF_INFO info = SoundInfo(mp3);
        EXPECT_EQ(info.samplerate, c.mp3Rate);
        EXPECT_EQ(info.channels, 2);
        EXPECT_NEAR(static_cast<double>(info.frames), static_cast<double>(frames) * c.mp3Rate / c.sourceRate, 2);
        // Samples written at the new rate without being resampled would play at half speed, and
        // the tone would measure 500 Hz.
        EXPECT_NEAR(ToneFrequency(ReadSamples(mp3), 2, c.mp3Rate), 1000, 2);
        // The other targets keep the source's rate.
        ASSERT_EQ(Convert(source, "WAV"), kConverted);
        EXPECT_EQ(SoundInfo(Output("alta.wav")).samplerate, c.sourceRate);
    }
}

TEST_F(AudioConversion, HighRateSourceLeavesNoAliasInTheMP3)
{
    // 32 kHz is above what 48 kHz holds: taking every other sample would fold
    // it down to a loud 16 kHz tone, which the encoder keeps.
    const wxString source = tmp / "ultrasuono.wav";
    ASSERT_TRUE(WriteTone(source, {kWav24, 2, 96000, 96000}, 32000));
    ASSERT_EQ(Convert(source, "MP3"), kConverted);
    const std::vector<float> samples = ReadSamples(Output("ultrasuono.mp3"));
    // The mean below divides by the number of samples, so there must be some.
    ASSERT_FALSE(samples.empty());
    double energy = 0;
    for (const float sample : samples)
        energy += static_cast<double>(sample) * sample;
    // The root mean square over both channels, with full scale at 1. A tone folded down to 16 kHz
    // would be far louder than this 0.01, while encoder noise stays below it.
    EXPECT_LT(std::sqrt(energy / static_cast<double>(samples.size())), 0.01);
}

// Files libsndfile cannot read, made with Debian's ffmpeg program.
using AudioConversionFromMp4 = AudioConversion;

TEST_F(AudioConversionFromMp4, LosslessAlacGivesTheSourceSamplesAndTags)
{
    // 2328 frames of stereo 44.1 kHz, another chord on each channel, with
    // eight tags; beside it, ffmpeg's decode of it.
    const wxString m4a = Fixture("memo-alac.m4a");
    // The reference goes through the same conversion to WAV, so both results have had the same
    // rounding and can be compared for equality at the end.
    ASSERT_EQ(Convert(Fixture("memo-alac-riferimento.flac"), "WAV"), kConverted);
    for (const char* label : {"WAV", "OGG", "MP3"})
    {
        SCOPED_TRACE(label);
        ASSERT_EQ(Convert(m4a, label), kConverted);
        const wxString output = Output(wxString("memo-alac.") + wxString(label).Lower());
        const SF_INFO info = SoundInfo(output);
        EXPECT_EQ(info.channels, 2);
        EXPECT_EQ(info.samplerate, 44100);
        EXPECT_EQ(info.frames, 2328);
        // Read back by libsndfile, which every target's tags now reach whole.
        const SoundTags tags = {{SF_STR_TITLE, "Promemoria è"}, {SF_STR_ARTIST, "Voce"},      {SF_STR_ALBUM, "Album"},
                                {SF_STR_DATE, "2023"},          {SF_STR_TRACKNUMBER, "4"},    {SF_STR_GENRE, "Parlato"},
                                {SF_STR_COMMENT, "Nota"},       {SF_STR_COPYRIGHT, "Nessuno"}};
        EXPECT_EQ(TagsOf(output), tags);
    }
    // Through float and back to 16 bits, exactly as the reference goes.
    const std::vector<float> samples = ReadSamples(Output("memo-alac.wav"));
    EXPECT_EQ(samples.size(), 2328u * 2);
    // No tolerance here: ALAC is lossless, so a single differing sample means that decoding or
    // trimming went wrong.
    EXPECT_EQ(samples, ReadSamples(Output("memo-alac-riferimento.wav")));
}

TEST_F(AudioConversionFromMp4, TagsOnlyFfmpegReadsTravelToo)
{
    // TagLib does not read Matroska: the tags and the attached cover come
    // from FFmpeg's reading of the file.
    TrackTags expected;
    expected.fields = {{"TITLE", "Nota è 東京"},
                       {"ARTIST", "Voce"},
                       {"ALBUMARTIST", "Artisti vari"},
                       {"COMPOSER", "Compositore"},
                       {"TRACKNUMBER", "2"},
                       {"TRACKTOTAL", "9"},
                       {"REPLAYGAIN_TRACK_GAIN", "-3.10 dB"}};
    // The cover must arrive as the very bytes of rumore.png, not as a picture encoded again.
    expected.pictures = {{"image/png", 3, "", FileBytes(Fixture("rumore.png"))}};
    for (const char* label : {"MP3", "OGG", "WAV"})
    {
        SCOPED_TRACE(label);
        ASSERT_EQ(Convert(Fixture("etichette.webm"), label), kConverted);
        const TrackTags read = TagsInFile(Output(wxString("etichette.") + wxString(label).Lower()));
        EXPECT_EQ(read.fields, expected.fields);
        EXPECT_TRUE(read.pictures == expected.pictures) << read.pictures.size() << " pictures";
    }
}

TEST_F(AudioConversionFromMp4, LossyFilesKeepLengthChannelsRateAndPitch)
{
    // One second of a 1 kHz tone in each.
    struct Case
    {
        const char* name;
        int channels;
        int rate;
    };
    const Case cases[] = {
        {"voce.m4a", 1, 48000}, {"brano.m4a", 2, 44100}, {"adts.aac", 2, 44100},
        {"nota.wma", 2, 44100}, {"nota.webm", 2, 48000}, {"opus.mp4", 1, 48000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const wxString source = Fixture(c.name);
        ASSERT_EQ(Convert(source, "WAV"), kConverted);
        const wxString output = Output(wxFileName(source).GetName() + ".wav");
        const SF_INFO info = SoundInfo(output);
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.samplerate, c.rate);
        // The codecs work in blocks of up to 2048 frames; MP4 trims the
        // encoder's padding, raw ADTS and WMA cannot say where the sound ended.
        EXPECT_NEAR(static_cast<double>(info.frames), static_cast<double>(c.rate), 2048);
        // A decoder's rate or channel count taken wrongly would shift the tone, even where the
        // header looks right.
        EXPECT_NEAR(ToneFrequency(ReadSamples(output), c.channels, c.rate), 1000, 2);
    }
}

TEST_F(AudioConversionFromMp4, AacSoundsAsFfmpegDecodesIt)
{
    // The reference: ffmpeg's decode of the file's first 4410 frames, in
    // 16 bits, which ffmpeg rounds from the decoder's floats as the WAV
    // result does (scaled by 32768 against 32767).
    ASSERT_EQ(Convert(Fixture("brano.m4a"), "WAV"), kConverted);
    const std::vector<float> ours = ReadSamples(Output("brano.wav"));
    const std::vector<float> reference = ReadSamples(Fixture("brano-riferimento.flac"));
    ASSERT_EQ(reference.size(), 4410u * 2);
    // Our result covers the whole file and the reference only its first tenth of a second, so it
    // may be longer but not shorter.
    ASSERT_GE(ours.size(), reference.size());
    // Compared from the first sample on, so the encoder's padding at the start must have been
    // trimmed exactly as ffmpeg does it; a shift of one frame would fail.
    for (size_t i = 0; i < reference.size(); ++i)
        ASSERT_NEAR(ours[i], reference[i], 2.0 / 32768) << "sample " << i;
}

TEST_F(AudioConversionFromMp4, DamagedFileIsAFailureAndLeavesNoOutput)
{
    // Its index comes before the sound.
    const std::string bytes = FileBytes(Fixture("brano.m4a"));
    std::string overwritten = bytes;
    // Overwrites the middle third and keeps the length, so the index at the front still points at
    // places inside the file.
    overwritten.replace(bytes.size() / 3, bytes.size() / 3, bytes.size() / 3, '\xff');
    struct Case
    {
        const char* name;
        std::string bytes;
        Outcome expected;
    };
    // The first two keep their index, so they open and fail while the sound is read; a cut file
    // must not give a shorter result as if it were whole. With 64 bytes the index is missing, and
    // a run of one repeated byte is no known format.
    const Case cases[] = {
        {"troncato.m4a", bytes.substr(0, bytes.size() / 3), kReadFailed},
        {"sovrascritto.m4a", overwritten, kReadFailed},
        {"solo-testa.m4a", bytes.substr(0, 64), kSourceDoesNotOpen},
        {"finto.m4a", std::string(4096, '\x5a'), kSourceDoesNotOpen},
    };
    for (const Case& c : cases)
    {
        WriteBytes(tmp / c.name, c.bytes);
        EXPECT_EQ(Convert(tmp / c.name, "MP3"), c.expected) << c.name;
        EXPECT_FALSE(Exists(Output(wxFileName(c.name).GetName() + ".mp3"))) << c.name;
    }
}

TEST_F(AudioConversionFromMp4, TheWorkerReadsItAsTheProcedureDoes)
{
    ProgramOutput program;
    const wxString m4a = Fixture("memo-alac.m4a");
    ASSERT_EQ(ConvertAudioInWorker({m4a, "MP3"}, WorkerOptions{}), kConverted);
    ASSERT_EQ(Convert(m4a, "MP3"), kConverted);
    // Equal bytes, not just equal sound: both ways must decode, encode and tag alike.
    EXPECT_EQ(FileBytes(ProgramOutput::File("Audio", "memo-alac.mp3")), FileBytes(Output("memo-alac.mp3")));

    // Its index comes after the sound: half of it is no MP4 at all.
    const std::string bytes = FileBytes(m4a);
    WriteBytes(tmp / "rotto.m4a", bytes.substr(0, bytes.size() / 2));
    // Unlike the file cut to a third in the test above, this one loses its index and so fails at
    // opening, not at reading.
    EXPECT_EQ(ConvertAudioInWorker({tmp / "rotto.m4a", "MP3"}, WorkerOptions{}), kSourceDoesNotOpen);
    EXPECT_FALSE(Exists(ProgramOutput::File("Audio", "rotto.mp3")));
}
} // namespace
