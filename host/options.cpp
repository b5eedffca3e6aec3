// The command line through CLI11: subcommands, their options, --help and
// usage errors. What CLI11 does not decide stays here: the exit statuses
// and the wording of acehost's own usage errors.
#include "options.h"

#include "exit_codes.h"

#include <CLI/CLI.hpp>

#include <cstdio>

namespace acehost {
namespace {

// A raw string, printed exactly as typed, backslash included. The numbers are plain text, so a
// change to the exit codes has to be repeated here.
const char* const kFooter = R"(PATTERNs select entries by their stored name: '*' matches any run of
characters, '?' one character, ASCII letters in either case; '/' and '\'
are the same. A directory selects what lies below it, and a pattern
without '/' matches any part of a name. Without a pattern every entry is
selected.

Options that have no effect for a command are refused. 'acehost COMMAND
--help' shows one command's options.

Exit status:
  0    success (files skipped by -k, --overwrite none or an answer included)
  1    warnings: a file not overwritten because no terminal could ask, a
       volume skipped or missing, a pattern that matched nothing
  2    errors: a damaged entry or archive, a file that cannot be read,
       created or written, a plug-in that cannot be loaded, a usage error
  3    stopped by answering [q]uit at a prompt
  130  interrupted by Ctrl-C
)";

// The pointers lead to objects that app owns, so they are good only as long as the Parser lives.
// Define fills both lists; the checks before and after parsing rely on them.
struct Parser {
    CLI::App app{"acehost: lists, tests and extracts ACE archives through the acereader plug-in", "acehost"};
    std::vector<CLI::App*> commands;
    std::vector<CLI::Option*> overwriteChoices; // --overwrite, -y, -k: one at most
};

// The first word that is no option names the command (the top level has
// only --help and --version); CLI11 would take a later word that happens
// to be a command's name instead.
std::string UnknownCommand(const Parser& parser, int argc, char** argv) {
    // Starts at 1 because argv[0] is the program itself.
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') continue;
        // check_name also accepts the aliases, so "x" passes as extract.
        for (const CLI::App* command : parser.commands)
            if (command->check_name(argv[i])) return {};
        // In "acehost lst list" this returns "lst", and the message names the word that is wrong.
        return argv[i];
    }
    // No word at all is left to CLI11, which handles --help and --version or raises the error for
    // a missing command.
    return {};
}

// The options every command takes.
void AddCommon(CLI::App& command, Options& options, bool json) {
    command.add_option("--plugin", options.plugin, "the plug-in to load (default: beside acehost, else the installed one)")
        ->type_name("PATH");
    // cat passes false here, since its standard output carries file data and has no place for a
    // document.
    if (json) command.add_flag("--json", options.json, "machine-readable output (docs/json.md), no prompts");
    command.add_flag("-q,--quiet", options.quiet, "errors and warnings only");
}

void AddVolumes(CLI::App& command, Options& options) {
    command
        .add_option("--volumes", options.volumes, "another directory with the further volumes")
        ->type_name("DIR");
}

void AddArchive(CLI::App& command, Options& options, const char* patterns) {
    // Positionals are filled in the order they are added, so the first word is the archive and the
    // words after it are patterns. Swapping these two lines would swap their meaning.
    command.add_option("ARCHIVE", options.archive, "the archive (its first volume)")->required()->type_name("");
    command.add_option("PATTERN", options.patterns, patterns)->type_name("");
}

// Ties the options to fields of options by reference, and parsing writes straight into them, so
// options must outlive the parse. Rules that span several options are checked afterwards in
// ParseCommandLine.
void Define(Parser& parser, Options& options) {
    CLI::App& app = parser.app;
    // The two literals are joined at compile time, so ACEHOST_VERSION must be defined as a string
    // literal.
    app.set_version_flag("--version", "acehost " ACEHOST_VERSION);
    // Exactly one command; ParseCommandLine relies on this when it takes the front of the parsed
    // subcommands.
    app.require_subcommand(1);
    // '/' starts a path on Windows too (root-relative, or a Unix path under
    // wine), never an option; the subcommands inherit this.
    app.allow_windows_style_options(false);

    // Subcommands copy the inherited settings when they are created, so they have to be added
    // after the setting above.
    CLI::App* list = app.add_subcommand("list", "show the archive's description, comment and entries")->alias("l");
    AddArchive(*list, options, "entries to show");
    AddCommon(*list, options, true);
    AddVolumes(*list, options);
    list->add_flag("--one-volume", options.oneVolume, "list this volume alone, not the whole set");
    list->add_flag("-1,--names", options.namesOnly, "the names alone, one a line, for scripts");
    list->add_flag("-v,--verbose", options.verbose, "also each entry's host system and version needed");

    CLI::App* test = app.add_subcommand("test", "decode the selected entries and check their CRC")->alias("t");
    AddArchive(*test, options, "entries to test");
    AddCommon(*test, options, true);
    AddVolumes(*test, options);
    test->add_flag("-v,--verbose", options.verbose, "a line for each entry, also on a terminal");

    CLI::App* extract = app.add_subcommand("extract", "extract the selected entries")->alias("x");
    AddArchive(*extract, options, "entries to extract");
    AddCommon(*extract, options, true);
    AddVolumes(*extract, options);
    extract->add_flag("-v,--verbose", options.verbose, "a line for each entry, also on a terminal");
    extract->add_flag("--stdout", options.toStdout, "write the entries' data to standard output (as cat does)");
    extract->add_option("-C,--directory", options.directory, "extract into DIR (created when missing)")
        ->type_name("DIR");
    extract->add_flag("--flat", options.flat, "extract without the stored directories");
    CLI::Option* overwrite =
        extract
            ->add_option_function<std::string>(
                "--overwrite",
                [&options](const std::string& value) {
                    // Ask is what remains for any other value; the check below has already refused
                    // everything but the three words.
                    options.overwrite = value == "all" ? Overwrite::All : value == "none" ? Overwrite::None : Overwrite::Ask;
                },
                "existing files: ask (on a terminal; else kept, a warning), all, none")
            ->type_name("ask|all|none")
            ->check(CLI::Validator(
                [](std::string& value) {
                    // For CLI11 an empty string means the value is accepted; any other text is the
                    // error message.
                    if (value == "ask" || value == "all" || value == "none") return std::string();
                    return "must be ask, all or none, not '" + value + "'";
                },
                "", ""));
    // -y and -k write the same field as --overwrite, which is why ParseCommandLine refuses more
    // than one of the three.
    CLI::Option* yes = extract->add_flag_callback(
        "-y,--yes", [&options] { options.overwrite = Overwrite::All; }, "replace existing files (--overwrite all)");
    CLI::Option* keep = extract->add_flag_callback(
        "-k,--keep", [&options] { options.overwrite = Overwrite::None; }, "keep existing files (--overwrite none)");
    parser.overwriteChoices = {overwrite, yes, keep};
    // Has no command value of its own: ParseCommandLine turns it into Extract with toStdout set.
    CLI::App* cat = app.add_subcommand("cat", "write the selected files' data to standard output, for pipes");
    AddArchive(*cat, options, "entries to write (all files when none is given)");
    AddCommon(*cat, options, false);
    AddVolumes(*cat, options);

    // Doesn't use AddArchive or AddVolumes, because it takes no patterns and offers no directory
    // for further volumes.
    CLI::App* comment = app.add_subcommand("comment", "print the archive comment");
    comment->add_option("ARCHIVE", options.archive, "the archive")->required()->type_name("");
    AddCommon(*comment, options, true);

    // A command left out of this list would be refused by UnknownCommand, although CLI11 knows it.
    parser.commands = {list, test, extract, cat, comment};
    // Set last: the commands' own --help shows their options only.
    app.footer(kFooter);
}

// CLI11 calls an option that another command has, but this one not, an
// extra argument; acehost says that it has no effect here.
std::string UsageText(const Parser& parser, const CLI::ParseError& error, int argc, char** argv) {
    // Stays null when the error came before any command was recognised.
    const CLI::App* chosen = nullptr;
    for (const CLI::App* command : parser.commands)
        if (command->parsed()) chosen = command;
    // Looks for the first option word that the chosen command doesn't know. In "acehost list
    // --flat a.ace" extract has --flat and list doesn't, so the text is "--flat has no effect with
    // list".
    if (chosen && dynamic_cast<const CLI::ExtrasError*>(&error)) {
        for (int i = 1; i < argc; ++i) {
            std::string word = argv[i];
            // Plain words and a lone "-" are not options.
            if (word.size() < 2 || word[0] != '-') continue;
            // Drops an attached value, so "--flat=1" is looked up as "--flat".
            std::string name = word.substr(0, word.find('='));
            if (name.size() > 2 && name[1] != '-') name.resize(2); // -CDIR
            bool here = false, elsewhere = false;
            for (const CLI::App* command : parser.commands) {
                bool known = false;
                for (const CLI::Option* option : command->get_options())
                    if (option->check_name(name)) known = true;
                (command == chosen ? here : elsewhere) |= known;
            }
            if (!here && elsewhere) return name + " has no effect with " + chosen->get_name();
            // No command knows it; the word is shown whole, with its value, as it was typed.
            if (!here) return "unknown option '" + word + "'";
        }
    }
    // CLI11 raises the same error for a missing command and a missing ARCHIVE; whether a command
    // was parsed tells them apart.
    if (dynamic_cast<const CLI::RequiredError*>(&error))
        return chosen ? "no archive given" : "no command given";
    return error.what();
}

} // namespace

// Returns a status when the program should end at once, after help, a version or a usage error,
// and nullopt when options are complete and the command should run.
std::optional<int> ParseCommandLine(int argc, char** argv, Options& options) {
    Parser parser;
    Define(parser, options);
    // Usage errors go to standard error, whereas help and version text that was asked for goes to
    // standard output.
    auto usageError = [](const std::string& text) {
        std::fprintf(stderr, "acehost: %s\nTry 'acehost --help'.\n", text.c_str());
        return kExitErrors;
    };
    // Must come before the parse, which could pick a later word as the command.
    std::string unknown = UnknownCommand(parser, argc, argv);
    if (!unknown.empty()) return usageError("unknown command '" + unknown + "'");
    try {
        // CLI11 reports help and version by exceptions too. Both derive from ParseError, so their
        // handlers stand before the general one; behind it they would end as usage errors.
        parser.app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // acehost --help, or one command's: acehost extract --help.
        std::string text = parser.app.help("", CLI::AppFormatMode::All);
        for (const CLI::App* command : parser.commands)
            if (command->parsed()) text = command->help("acehost");
        std::fputs(text.c_str(), stdout);
        return kExitSuccess;
    } catch (const CLI::CallForVersion& version) {
        std::printf("%s\n", version.what());
        return kExitSuccess;
    } catch (const CLI::ParseError& error) {
        return usageError(UsageText(parser, error, argc, argv));
    }
    int overwriteChoices = 0;
    // Counts how many of the three were given, not how often: -y with -k makes 2 and is refused.
    for (const CLI::Option* choice : parser.overwriteChoices) overwriteChoices += choice->count() > 0;
    if (overwriteChoices > 1) return usageError("--overwrite, -y and -k exclude each other");
    // Standard output carries the data: no listing, prompt or document beside it.
    if (options.toStdout && (overwriteChoices > 0 || options.json || !options.directory.empty() || options.flat))
        return usageError("--stdout writes no files: -C, --flat, --json and the overwrite options have no effect with it");
    // RunList tests json before namesOnly, so without this check -1 would be silently ignored
    // beside --json.
    if (options.namesOnly && (options.json || options.verbose))
        return usageError("-1 prints the names alone: --json and -v have no effect with it");
    const CLI::App* chosen = parser.app.get_subcommands().front();
    // The full name even when an alias was typed, so "l" arrives here as "list".
    const std::string name = chosen->get_name();
    // extract and cat both fall through to the last case.
    options.command = name == "list"      ? Command::List
                      : name == "test"    ? Command::Test
                      : name == "comment" ? Command::Comment
                                          : Command::Extract;
    // Set after the --stdout checks; cat defines none of the options they refuse.
    if (name == "cat") options.toStdout = true;
    return std::nullopt;
}

} // namespace acehost
