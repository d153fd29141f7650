/*
 * Turns the words of a command line into an Options value, or into a failed result whose message
 * names the mistake, and holds the help text. One pass over the words looks for a help or version
 * request; a second sorts options from file names and hands values to small parsers that check
 * their form. File names get their roles after that pass, because whether a name is an input or an
 * output depends on options that may follow it. The first mistake ends the parsing, so a caller
 * must not use the options after a failure: they may be partly filled. Nothing here looks at the
 * disk, so whether a named file exists is not known yet.
 */
#include "RenderOptions.h"

namespace tarnix::render
{
namespace
{
// Accepts digits alone, so a sign, a space or a decimal point fails; leading zeros pass, and "007"
// reads as 7.
bool isWholeNumber (const juce::String& text)
{
    // Nine digits are at most 999999999, which fits a 32-bit int, so getIntValue() cannot overflow
    // in the callers. The empty test is needed because containsOnly() is true for an empty string.
    return text.isNotEmpty() && text.length() <= 9 && text.containsOnly ("0123456789");
}

// A whole number from 1 to `max`; the error names the option and what it counts.
juce::Result parseCount (const juce::String& text, const char* option, const char* unit, int max, int& count)
{
    // Spaces around the number are forgiven, but the error below quotes the text as it was typed.
    const auto trimmed = text.trim();

    if (isWholeNumber (trimmed))
    {
        const auto value = trimmed.getIntValue();

        // The count is written only once it is in range, so a refused value leaves the caller's
        // default in place. With a max of 65536, "65536" is taken, while "0" and "65537" fall
        // through to the error.
        if (value >= 1 && value <= max)
        {
            count = value;
            return juce::Result::ok();
        }
    }

    return juce::Result::fail (juce::String ("bad ") + option + " \"" + text + "\": expected a whole number of " + unit
                               + " from 1 to " + juce::String (max));
}

juce::Result parseBits (const juce::String& text, int& bits)
{
    // Compared as text rather than as a number, so "024" or "24.0" is refused.
    const auto trimmed = text.trim();

    if (trimmed == "16" || trimmed == "24" || trimmed == "32")
    {
        bits = trimmed.getIntValue();
        return juce::Result::ok();
    }

    return juce::Result::fail ("bad --bits \"" + text + "\": expected 16, 24 or 32 (32 is floating point)");
}

juce::Result parseFormat (const juce::String& text, juce::String& format)
{
    // The steps turn " .WAV" into "wav": trimming comes first so that the dot is at the start when
    // it is stripped. "aif" is then stored as "aiff", which leaves later code a single spelling to
    // handle.
    const auto name = text.trim().toLowerCase().trimCharactersAtStart (".");

    if (name == "wav" || name == "aiff" || name == "flac" || name == "ogg" || name == "opus" || name == "mp3")
        format = name;
    else if (name == "aif")
        format = "aiff";
    else
        return juce::Result::fail ("bad --format \"" + text + "\": expected wav, aiff, flac, ogg, opus or mp3");

    return juce::Result::ok();
}

juce::Result parseAssignment (const juce::String& text, std::vector<ParameterAssignment>& assignments)
{
    // Splits at the first '=', so a value may contain further ones. "Hiss Volume=-6" gives the
    // name "Hiss Volume" and the value "-6". Without an '=' the index is -1, which gives an empty
    // name and the whole text as value; the test below refuses that case.
    const auto equals = text.indexOfChar ('=');
    const auto name = text.substring (0, equals).trim();
    const auto value = text.substring (equals + 1).trim();

    if (equals < 0 || name.isEmpty() || value.isEmpty())
        return juce::Result::fail ("bad --set \"" + text + "\": expected NAME=VALUE, for example --set Age=12 or --set \"Hiss Volume=-6\"");

    // Kept in the order given, with repeated names left in as separate entries. Neither the name
    // nor the value is looked up here.
    assignments.push_back ({ name, value });
    return juce::Result::ok();
}

// K/N, K counted from 0 as Slurm's array index (--array=0-(N-1)) and an
// indexed Job's completion index are.
juce::Result parseShard (const juce::String& text, int& index, int& count)
{
    const auto trimmed = text.trim();
    // "1/4" gives k "1" and n "4". In "1/2/3" n becomes "2/3", which is not a whole number, so
    // extra slashes are refused without a test of their own.
    const auto k = trimmed.upToFirstOccurrenceOf ("/", false, false).trim();
    const auto n = trimmed.fromFirstOccurrenceOf ("/", false, false).trim();
    const auto bad = "bad --shard \"" + text + "\": ";

    if (! trimmed.containsChar ('/') || ! isWholeNumber (k) || ! isWholeNumber (n))
        return juce::Result::fail (bad + "expected K/N, share K of N counted from 0, for example --shard 0/4 (shares 0/4 to 3/4)");

    // Both outputs are set before their ranges are checked, so after a failure they may hold the
    // refused pair.
    index = k.getIntValue();
    count = n.getIntValue();

    // N is checked before K, so "0/0" is reported as a bad N and the count - 1 in the next message
    // is never negative.
    if (count < 1 || count > maxShards)
        return juce::Result::fail (bad + "N must be from 1 to " + juce::String (maxShards));

    // K cannot be negative, since only digits got this far. For N = 4 the shares are 0 to 3, so
    // "4/4" fails here.
    if (index >= count)
        return juce::Result::fail (bad + "K counts from 0, so it goes from 0 to " + juce::String (count - 1) + " for " + juce::String (count)
                                   + " parts (a Slurm array for this is --array=0-" + juce::String (count - 1) + ")");

    return juce::Result::ok();
}

// Only the form is checked here: which preset the name means, factory or
// the user's, is found once the command line is read.
juce::Result parsePreset (const juce::String& text, juce::String& presetName)
{
    // A name that is already filled in serves as the "given before" mark. That works because a
    // blank name is refused below and so can never be stored.
    if (presetName.isNotEmpty())
        return juce::Result::fail ("--preset is given twice");

    if (text.trim().isEmpty())
        return juce::Result::fail ("--preset needs a preset name (see tarnix-render --list-presets)");

    // Stored with its surrounding spaces; the trimmed copy above served only the blank test.
    presetName = text;
    return juce::Result::ok();
}

// Shared by the options that name a file. As with the preset, a non-empty target means the option
// was seen before, so an empty value must be refused or a second use would go unnoticed. Spaces
// count as a name here.
juce::Result setOnce (juce::String& target, const juce::String& option, const juce::String& value)
{
    if (target.isNotEmpty())
        return juce::Result::fail (option + " is given twice");

    if (value.isEmpty())
        return juce::Result::fail (option + " needs a file name");

    target = value;
    return juce::Result::ok();
}
} // namespace

juce::Result parseArguments (const juce::StringArray& args, Options& options)
{
    // Clears what an earlier call left behind. The tests for an option given twice rely on it,
    // since several of them look for a field already filled in.
    options = {};

    // --help and --version win over anything else on the line, even mistakes.
    for (const auto& arg : args)
    {
        // Words after "--" are file names, so a file called --help can still be rendered.
        if (arg == "--")
            break;

        // This pass does not know which words are values of other options, so "--state -h" shows
        // the help too. The match is on the whole word: "--help=x" is not caught here and ends as
        // an unknown option.
        if (arg == "--help" || arg == "-h")
        {
            options.action = Action::help;
            return juce::Result::ok();
        }

        if (arg == "--version" || arg == "-V")
        {
            options.action = Action::version;
            return juce::Result::ok();
        }
    }

    juce::StringArray positional;
    // These record what was typed where the options alone cannot tell: after "--block 512" the
    // block size looks the same as the default. A flag is set only after its value has parsed.
    bool demo = false, blockGiven = false, bitsGiven = false, jobsGiven = false, optionsEnded = false;

    for (int i = 0; i < args.size(); ++i)
    {
        // A copy, because the "=value" part may be cut off it below.
        auto arg = args[i];

        // A lone "-" counts as a file name, and so does an empty word, which is refused after the
        // loop. Testing optionsEnded first means that a second "--" is a file name as well.
        if (optionsEnded || ! arg.startsWith ("-") || arg == "-")
        {
            positional.add (arg);
            continue;
        }

        if (arg == "--")
        {
            optionsEnded = true;
            continue;
        }

        // --name=value is the same as --name value.
        juce::String inlineValue;
        bool hasInlineValue = false;

        // Cut at the first '=', so "--set=Age=12" becomes the option "--set" with the value
        // "Age=12". Single-dash options are not split: "-o=aged" ends as an unknown option.
        if (arg.startsWith ("--") && arg.containsChar ('='))
        {
            inlineValue = arg.fromFirstOccurrenceOf ("=", false, false);
            arg = arg.upToFirstOccurrenceOf ("=", false, false);
            hasInlineValue = true;
        }

        // Gives the value after '=', or else the next word, moving the loop's own index past it so
        // that it is not read again as an option or a file name. The next word is taken even if it
        // starts with '-', so "--state --force" names a file called "--force". An inline value may
        // be empty, as in "--state=", which is left to the option's own check.
        auto takeValue = [&] (juce::String& value) -> juce::Result {
            if (hasInlineValue)
            {
                value = inlineValue;
                return juce::Result::ok();
            }

            if (i + 1 >= args.size())
                return juce::Result::fail (arg + " needs a value");

            value = args[++i];
            return juce::Result::ok();
        };

        // Compares the whole word, so short options cannot be run together: "-fq" is unknown.
        auto isSwitch = [&] (const char* longName, const char* shortName = nullptr) {
            return arg == longName || (shortName != nullptr && arg == shortName);
        };

        juce::String value;

        if (isSwitch ("--force", "-f") || isSwitch ("--quiet", "-q") || isSwitch ("--demo") || isSwitch ("--list-parameters")
            || isSwitch ("--list-presets") || isSwitch ("--skip-existing"))
        {
            // Refused rather than ignored, since "--force=no" would otherwise turn force on.
            if (hasInlineValue)
                return juce::Result::fail (arg + " takes no value");

            // Repeating a switch does no harm. The two list switches share one field, so the later
            // one on the line wins.
            if (arg == "--force" || arg == "-f")
                options.force = true;
            else if (arg == "--skip-existing")
                options.skipExisting = true;
            else if (arg == "--quiet" || arg == "-q")
                options.quiet = true;
            else if (arg == "--demo")
                demo = true;
            else if (arg == "--list-presets")
                options.action = Action::listPresets;
            else
                options.action = Action::listParameters;

            continue;
        }

        if (isSwitch ("--set"))
        {
            // The general "needs a value" message is replaced by one that shows the expected form;
            // the other options do likewise.
            if (auto r = takeValue (value); r.failed())
                return juce::Result::fail ("--set needs NAME=VALUE, for example --set Age=12");

            if (auto r = parseAssignment (value, options.assignments); r.failed())
                return r;

            continue;
        }

        if (isSwitch ("--preset"))
        {
            if (auto r = takeValue (value); r.failed())
                return juce::Result::fail ("--preset needs a preset name (see tarnix-render --list-presets)");

            if (auto r = parsePreset (value, options.presetName); r.failed())
                return r;

            continue;
        }

        if (isSwitch ("--state") || isSwitch ("--save-state") || isSwitch ("--manifest"))
        {
            if (auto r = takeValue (value); r.failed())
                return juce::Result::fail (arg + " needs a file name");

            // The '=' part has been cut off by now, so this choice works for "--state FILE" and
            // "--state=FILE" alike.
            auto& target = arg == "--state" ? options.stateInPath : arg == "--manifest" ? options.manifestPath
                                                                                        : options.stateOutPath;

            if (auto r = setOnce (target, arg, value); r.failed())
                return r;

            continue;
        }

        if (isSwitch ("--block"))
        {
            // Tested before the value is taken, so a repeat is reported as such even when its
            // value is bad or absent.
            if (blockGiven)
                return juce::Result::fail ("--block is given twice");

            if (auto r = takeValue (value); r.failed())
                return juce::Result::fail ("--block needs a number of samples, for example --block 512");

            if (auto r = parseCount (value, "--block", "samples", maxBlockSize, options.blockSize); r.failed())
                return r;

            blockGiven = true;
            continue;
        }

        if (isSwitch ("--bits"))
        {
            if (bitsGiven)
                return juce::Result::fail ("--bits is given twice");

            if (auto r = takeValue (value); r.failed())
                return juce::Result::fail ("--bits needs 16, 24 or 32");

            if (auto r = parseBits (value, options.bits); r.failed())
                return r;

            bitsGiven = true;
            continue;
        }

        if (isSwitch ("--out-dir", "-o"))
        {
            if (options.outputDir.isNotEmpty())
                return juce::Result::fail ("-o/--out-dir is given twice");

            // A blank folder name is refused, which keeps the non-empty test above a true sign
            // that the option was given. The message uses the spelling typed, -o or --out-dir.
            if (auto r = takeValue (value); r.failed() || value.trim().isEmpty())
                return juce::Result::fail (arg + " needs a folder name");

            options.outputDir = value;
            continue;
        }

        if (isSwitch ("--format"))
        {
            if (options.outputFormat.isNotEmpty())
                return juce::Result::fail ("--format is given twice");

            if (auto r = takeValue (value); r.failed())
                return juce::Result::fail ("--format needs wav, aiff, flac, ogg, opus or mp3");

            // The field receives the tidied name, not the typed one: "--format .AIF" stores
            // "aiff".
            if (auto r = parseFormat (value, options.outputFormat); r.failed())
                return r;

            continue;
        }

        if (isSwitch ("--shard"))
        {
            if (options.isSharded())
                return juce::Result::fail ("--shard is given twice");

            if (auto r = takeValue (value); r.failed())
                return juce::Result::fail ("--shard needs K/N, for example --shard 0/4");

            if (auto r = parseShard (value, options.shardIndex, options.shardCount); r.failed())
                return r;

            continue;
        }

        if (isSwitch ("--jobs", "-j"))
        {
            if (jobsGiven)
                return juce::Result::fail ("--jobs is given twice");

            if (auto r = takeValue (value); r.failed())
                return juce::Result::fail ("--jobs needs a number of files, for example --jobs 2");

            if (auto r = parseCount (value, "--jobs", "files", maxJobs, options.jobs); r.failed())
                return r;

            // Needed beyond the repeat test: a single render refuses --jobs further down, even
            // when the number equals the default.
            jobsGiven = true;
            continue;
        }

        // A file name such as "-take1.wav" also lands here unless "--" comes before it.
        return juce::Result::fail ("unknown option \"" + arg + "\" (see tarnix-render --help)");
    }

    // Listing needs no files, so the checks on names and combinations are passed over. Unlike
    // --help, it comes after the whole line has been read, so a malformed option still fails.
    if (options.action == Action::listParameters || options.action == Action::listPresets)
        return juce::Result::ok();

    // Catches names made only of spaces as well, for instance from a quoted shell variable that
    // was blank.
    for (const auto& path : positional)
        if (path.trim().isEmpty())
            return juce::Result::fail ("an empty file name was given");

    // Placed before the split into batch and single render, so it holds for both.
    if (options.skipExisting && options.force)
        return juce::Result::fail ("--skip-existing and --force cannot be combined: one keeps the outputs already there, the other replaces them");

    // With an output folder, all the file names are inputs and none is an output, so any number
    // from one up is fine. The single render's input and output paths keep their reset values.
    if (options.rendersBatch())
    {
        if (demo)
            return juce::Result::fail ("--demo cannot be combined with -o DIR");

        if (options.stateOutPath.isNotEmpty())
            return juce::Result::fail ("--save-state cannot be combined with -o DIR: save the state with a single render (IN OUT)");

        if (positional.isEmpty())
            return juce::Result::fail ("-o DIR needs the files to render: tarnix-render IN... -o DIR");

        options.inputPaths = positional;
        return juce::Result::ok();
    }

    // Only a single render or the demo gets this far. Options that act on a batch are refused
    // rather than ignored, so the user learns that they would have no effect.
    if (jobsGiven)
        return juce::Result::fail ("--jobs applies only with -o DIR (a single render is one file, rendered at once)");

    if (options.isSharded())
        return juce::Result::fail ("--shard applies only with -o DIR (a batch is what is split into parts)");

    if (options.outputFormat.isNotEmpty())
        return juce::Result::fail ("--format applies only with -o DIR (a single OUT takes its format from its extension)");

    if (demo)
    {
        // --demo is a plain switch and OUT an ordinary file name, so the two need not be
        // neighbours: "--demo --bits 24 out.wav" works. "--demo=out.wav" has already been refused
        // as a switch with a value.
        if (positional.size() > 1)
            return juce::Result::fail ("--demo takes only OUT, not an input file (got " + juce::String (positional.size()) + " file names)");

        // The input path is left as reset, here and in the case without file names below.
        options.outputPath = positional.isEmpty() ? juce::String (defaultDemoFile) : positional[0];
        return juce::Result::ok();
    }

    switch (positional.size())
    {
        // No file names means the demo even without --demo, so "--set Age=12" alone renders it
        // with that setting.
        case 0:
            options.outputPath = defaultDemoFile;
            return juce::Result::ok();

        case 1:
            // One name could be meant as either IN or OUT, so it is refused instead of guessed.
            return juce::Result::fail ("missing OUT: give IN and OUT (tarnix-render IN OUT), or --demo OUT to render the built-in demo");

        case 2:
            options.inputPath = positional[0];
            options.outputPath = positional[1];
            return juce::Result::ok();

        default:
            // Unquoted, "my song.wav out.wav" arrives as three names, hence the hint about quotes.
            return juce::Result::fail ("too many file names (" + juce::String (positional.size()) + "): expected IN OUT; quote names that contain spaces");
    }
}

// The limits, defaults and format names in this text are typed by hand, not built from constants
// such as maxBlockSize or from the lists in parseFormat and parseBits. A change to one of those
// must be repeated here, and in the error messages that spell them out.
juce::String usageText()
{
    // A raw string: quotes, line breaks and indentation are printed just as they stand. A closing
    // bracket directly followed by a double quote would end the text early, so the wording must
    // avoid that pair.
    return R"(Usage: tarnix-render IN OUT [options]
       tarnix-render [--demo [OUT]] [options]
       tarnix-render IN... -o DIR [--format wav|aiff|flac|ogg|opus|mp3]
                     [--jobs N] [--shard K/N] [--skip-existing] [options]

Runs an audio file through Tarnix (the same engine as the plug-ins) and
writes the result. Reads, mono or stereo, every type libsndfile reads (WAV,
AIFF, FLAC, Ogg Vorbis, Opus, CAF and more) and MP3; writes the format that
OUT's extension names (.wav, .aif/.aiff, .flac, .ogg, .opus, .mp3). Without
IN it renders a built-in demo (a few seconds of music) into OUT, which is
tarnix-demo.wav unless given.

Options:
  --set NAME=VALUE   set a parameter before rendering; repeatable. NAME is the
                     parameter's name or ID in any case ("Hiss Volume",
                     hissvolume, hissVolumeID); VALUE is in the parameter's own
                     units: -6, 12.5, on/off, true/false, 1/0
  --preset NAME      start from a factory preset or one of your own presets
                     (Folder/NAME for one in a sub-folder), NAME in any case;
                     --state and --set apply after it
  --state FILE       start from a saved Tarnix state (--set applies after it)
  --save-state FILE  write the final state to FILE once the render succeeded
  --block N          block size in samples, 1 to 65536 (default 512)
  --bits 16|24|32    output bit depth; 32 is floating point (WAV, AIFF); FLAC
                     takes 16 or 24; Ogg Vorbis, Opus and MP3 have none.
                     Default: the input's depth (24 for lossy input and for
                     the demo)
  -o, --out-dir DIR  render every IN into the folder DIR (created if needed)
                     under the same file name; an IN that is a folder gives
                     every audio file below it, into the same sub-folders of
                     DIR; a file that fails is reported and the others go on
  --format F         with -o: write wav, aiff, flac, ogg, opus or mp3 files
                     instead of each input's own type (WAV for a type that is
                     read but not written, such as CAF or MP2)
  -j, --jobs N       with -o: render N files at a time (default: one per core
                     this process may run on)
  --shard K/N        with -o: render only part K of N, K from 0 to N-1; the
                     part a file falls in depends only on its path below its
                     IN folder (its name, for a file named itself), so N
                     machines given the same IN... render each file once
  --skip-existing    leave an output that is already there alone (it counts
                     as skipped): a stopped batch run again finishes the rest
  --manifest FILE    append one JSON line per file to FILE: input, output,
                     settings, frames, rate, peak, status, message
  -f, --force        replace an existing OUT (or --save-state FILE); only a
                     regular file is replaced, and it keeps its permissions
  -q, --quiet        print nothing but errors
  --list-parameters  list the parameters: IDs, names, ranges and defaults
  --list-presets     list the factory presets and what each one is for, then
                     your own presets and the folder they are in
  -h, --help         show this help
  -V, --version      show the version
  --                 end of options: what follows is file names, even one
                     that starts with - (tarnix-render -- -take1.wav out.wav)

IN, every input and --state FILE must be regular files: a FIFO, a device or
a socket is refused; so is an OUT that is a symbolic link. Names are taken as
the bytes they are: any name the file system takes works, UTF-8 or not. IN is
never overwritten, nor an existing OUT without --force; OUT appears only once
it is complete, so a failure, Ctrl-C, SIGTERM, SIGHUP or a closed stdout
leaves no partial file (a second signal stops at once, still removing it). A file cut short, or whose header gives no length,
renders the audio that is there with a warning; damaged audio fails. Ogg
Vorbis is written at quality 8 (about 256 kbit/s), Opus at 128 kbit/s a
channel (VBR) and MP3 as VBR at LAME's best quality (-V0, about 250 kbit/s).
Opus takes 8, 12, 16, 24 or 48 kHz; MP3 8, 11.025, 12, 16, 22.05, 24, 32,
44.1 or 48 kHz; other rates are refused. Exit status: 0 on success,
1 when rendering fails, 2 for a mistake on the command line, 130 for Ctrl-C,
128 + the signal's number for SIGTERM (143) and SIGHUP (129), 141 when stdout
was closed. With -o DIR, the status is 1 when any file failed; a stop keeps
the files already complete and names those not rendered.

Examples:
  tarnix-render drums.wav drums-aged.wav --set Age=12 --set "Hiss Volume=-12"
  tarnix-render voice.flac voice-radio.flac --set Mono=on --set Output=-3
  tarnix-render loop.aif noise-only.aif --set Track=off --bits 24
  tarnix-render --demo demo.ogg --set "Dust Volume=6" --set Movement=5
  tarnix-render voice.wav voice-am.wav --preset "am radio voice" --set Output=-6
  tarnix-render stems/*.wav -o aged --state dusty.state --jobs 2
  tarnix-render stems -o aged --shard 0/4 --skip-existing --manifest aged.jsonl
)";
}
} // namespace tarnix::render
