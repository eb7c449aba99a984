/*
 * Turns the arguments after the program's name into one CommandLine, and builds the texts for
 * --help and --version. One pass over the arguments gathers files, option values and flags; the
 * action is settled only after it, so the order in which help, version and render are given does
 * not matter. A wrong option ends the pass at once with a refusal. No file is looked at here, so a
 * name is taken whether or not it exists.
 */
#include "CommandLine.h"

namespace {

// The options that take a value, and how many.
int valuesOf(const QString& option)
{
    if (option == QLatin1String("--soundfont"))
        return 1;
    if (option == QLatin1String("--render"))
        return 2;
    // Flags and unknown options both give 0, so 0 does not mean that an option exists;
    // parseCommandLine compares the flags by name first and refuses what is left.
    return 0;
}

// Starts from a fresh CommandLine, so files and values read before the mistake are dropped.
CommandLine refused(const QString& error)
{
    CommandLine command;
    command.action = CommandLine::Action::Refuse;
    command.error = error;
    return command;
}

}  // namespace

CommandLine parseCommandLine(const QStringList& arguments)
{
    CommandLine command;
    bool help = false;
    bool version = false;
    bool render = false;
    bool optionsEnd = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString argument = arguments.at(i);
        if (optionsEnd || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            command.files.append(argument);
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnd = true;
            continue;
        }
        QStringList values;
        // Only options with two dashes are split, and at the first '=': "--soundfont=a=b.sf2"
        // gives the value "a=b.sf2", while "-h=1" stays whole and is refused as unknown.
        if (const qsizetype equals = argument.indexOf(QLatin1Char('=')); argument.startsWith(QLatin1String("--")) && equals > 0) {
            values.append(argument.mid(equals + 1));
            argument.truncate(equals);
        }
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
            help = true;
        } else if (argument == QLatin1String("-V") || argument == QLatin1String("--version")) {
            version = true;
        } else if (const int wanted = valuesOf(argument); wanted > 0) {
            // A value after '=' can only be a single one, so "--render=a.mid" is refused here even
            // when another argument follows.
            if (!values.isEmpty() && wanted > 1)
                return refused(QStringLiteral("option %1 takes %2 values, not written with '='").arg(argument).arg(wanted));
            // Moves the loop's own index, so values are not read again as files. They are taken as
            // they stand: in "--soundfont --help" the second argument is the value. For "--render
            // a.mid b.wav" at index 0, i ends at 2 and the loop goes on at 3.
            while (values.size() < wanted && i + 1 < arguments.size())
                values.append(arguments.at(++i));
            // An empty QString equals a null one, so "--soundfont=" is refused like a value that
            // is absent.
            if (values.size() < wanted || values.contains(QString()))
                return refused(QStringLiteral("option %1 needs %2").arg(argument,
                    wanted == 1 ? QStringLiteral("a file") : QStringLiteral("a song and an audio file")));
            if (argument == QLatin1String("--soundfont")) {
                command.soundfont = values.at(0);
            } else {
                // There is room for one song and one target, so a second --render is an error; a
                // second --soundfont simply replaces the first.
                if (render)
                    return refused(QStringLiteral("option --render given twice"));
                render = true;
                command.song = values.at(0);
                command.target = values.at(1);
            }
        } else {
            return refused(QStringLiteral("unknown option '%1'").arg(argument));
        }
        // Only the flags can get here with a value, as in "--help=x"; the help flag is already set
        // by then, but the refusal wins.
        if (!values.isEmpty() && valuesOf(argument) == 0)
            return refused(QStringLiteral("option %1 takes no value").arg(argument));
    }
    // The order gives the precedence: help, then version, then render. Extra files are therefore
    // refused only when a render would really run, and with none of the three the action stays
    // Play.
    if (help)
        command.action = CommandLine::Action::Help;
    else if (version)
        command.action = CommandLine::Action::Version;
    else if (render && !command.files.isEmpty())
        return refused(QStringLiteral("--render writes one song; '%1' is one file too many").arg(command.files.constFirst()));
    else if (render)
        command.action = CommandLine::Action::Render;
    return command;
}

QString helpText(const QString& settingsFolder)
{
    // The options are listed by hand, so a change in the parser has to be repeated here. %1 is the
    // place of the settings folder; another percent sign followed by a digit would be taken for a
    // place marker too.
    return QStringLiteral("Usage: orvalle [--soundfont FILE] [FILE]...\n"
                          "       orvalle [--soundfont FILE] --render SONG.mid OUT.wav\n"
                          "\n"
                          "Plays Standard MIDI files in a small window. Of the FILEs given (paths or\n"
                          "file:// addresses) the first that can be played plays; while Orvalle runs, a\n"
                          "second start hands its FILEs to the running window.\n"
                          "\n"
                          "Options:\n"
                          "  --soundfont FILE   play with this soundfont (.sf2 or .sf3), for this run only\n"
                          "  --render SONG OUT  write SONG to the audio file OUT and end, without a window;\n"
                          "                     OUT's extension chooses WAV (.wav), FLAC (.flac) or\n"
                          "                     Ogg Vorbis (.ogg); an existing OUT is replaced\n"
                          "  -h, --help         show this help and end\n"
                          "  -V, --version      show the version and end\n"
                          "  --                 the arguments after it are files, even beginning with '-'\n"
                          "\n"
                          "Settings:\n"
                          "  Inital.dat keeps the window's place, the folder and the play modes, and\n"
                          "  orvalle.conf beside it the soundfont and the output chosen in the window's\n"
                          "  context menu. A copy in a folder of its own keeps them beside the program\n"
                          "  where it can write there, else in ~/.config/orvalle; an installed copy keeps\n"
                          "  them in ~/.config/orvalle ($XDG_CONFIG_HOME/orvalle). This copy's are in:\n"
                          "  %1\n"
                          "\n"
                          "Exit status: 0 on success; 1 when --render fails; 2 for a wrong command line.\n"
                          "See also: orvalle(1).\n")
        .arg(settingsFolder);
}

// ORVALLE_VERSION must be a string literal, since it is joined to its neighbours at compile time.
QString versionText() { return QStringLiteral("orvalle " ORVALLE_VERSION "\n"); }
