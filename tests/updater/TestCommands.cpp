// SPDX-License-Identifier: GPL-3.0-or-later
// Quoting of the command lines the updater shows and hands to a shell: every quoted text must come back
// unchanged from a real /bin/sh.
#include "updater/Updater.h"

#include <QProcess>
#include <QTest>

using namespace qv::updater;

namespace {

// What /bin/sh prints when it runs `line`.
QString shellPrints(const QString& line)
{
    // Running the line through a real shell makes the tests check what the quoting means to a
    // shell, not only how it looks.
    QProcess sh;
    sh.start(u"/bin/sh"_qs, {u"-c"_qs, line});
    // A timeout of ten seconds or a nonzero exit yields a marker text that no expected value
    // equals, so the caller's comparison fails.
    if (!sh.waitForFinished(10000) || sh.exitCode() != 0)
        return u"<shell failed>"_qs;
    return QString::fromUtf8(sh.readAllStandardOutput());
}

} // namespace

class TestCommands : public QObject
{
    Q_OBJECT

private slots:
    void shellQuote_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << u"/Applications/Quorvel.app"_qs << u"'/Applications/Quorvel.app'"_qs;
        // An empty text still needs a pair of quotes; without them the argument would vanish from
        // the command line.
        QTest::newRow("empty") << QString() << u"''"_qs;
        QTest::newRow("apostrophe") << u"/Users/Bob's Apps/Quorvel.app"_qs
                                    << u"'/Users/Bob'\"'\"'s Apps/Quorvel.app'"_qs;
        // Each apostrophe closes the quoting, stands alone in double quotes and opens the quoting
        // again, so two of them leave three empty quoted pieces around two "'" pieces.
        QTest::newRow("only quotes") << u"''"_qs << u"''\"'\"''\"'\"''"_qs;
        QTest::newRow("shell characters") << u"$HOME `id` \"x\" \\n; *"_qs << u"'$HOME `id` \"x\" \\n; *'"_qs;
        QTest::newRow("leading dash and newline") << u"-rf\nx"_qs << u"'-rf\nx'"_qs;
    }

    void shellQuote()
    {
        QFETCH(QString, text);
        QFETCH(QString, quoted);
        QCOMPARE(ShellQuote(text), quoted);
        // printf %s adds no newline, so the output must equal the text exactly, including the
        // newline inside the last row.
        QCOMPARE(shellPrints(u"printf %s "_qs + quoted), text);
    }

    void appleScriptString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("literal");
        QTest::newRow("plain") << u"/bin/sh -c 'x'"_qs << u"\"/bin/sh -c 'x'\""_qs;
        QTest::newRow("quote and backslash") << u"a\"b\\c"_qs << u"\"a\\\"b\\\\c\""_qs;
    }

    void appleScriptString()
    {
        QFETCH(QString, text);
        QFETCH(QString, literal);
        QCOMPARE(AppleScriptString(text), literal);
    }

    // A step's exit code as a shell reports it; a failure names the label, the code and the command line.
    void runStep_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("code");
        QTest::newRow("success") << u"/bin/sh"_qs << u"exit 0"_qs << 0;
        QTest::newRow("exit status") << u"/bin/sh"_qs << u"exit 5"_qs << 5;
        // The shell kills itself with signal 9, which has to come back as 137, the value a parent
        // shell would report.
        QTest::newRow("killed") << u"/bin/sh"_qs << u"kill -9 $$"_qs << 128 + 9;
        QTest::newRow("not startable") << u"/nonexistent/tool"_qs << QString() << 127;
    }

    void runStep()
    {
        QFETCH(QString, program);
        QFETCH(QString, script);
        QFETCH(int, code);
        Command command(program);
        command.arg(u"-c"_qs).quoted(script);
        QCOMPARE(RunShell(command, true), code);
        QString message;
        try {
            // This runs the command a second time after RunShell, so the scripts in the rows must
            // give the same code on each run.
            RunStep(command, u"Backup current app"_qs);
        } catch (const UpdateError& error) {
            message = error.message();
        }
        // The message stays empty when nothing was thrown. Plain quotes around %3 are enough here
        // because no script in the rows contains an apostrophe.
        QCOMPARE(message, code == 0 ? QString()
                                    : u"Backup current app failed (exit %1). Cmd: %2 -c '%3'"_qs.arg(code).arg(
                                          program, script));
    }

    // The shown command line of a command is a shell line that gives the same argument list, also when
    // one command is wrapped into another (the elevated replacement) and through the AppleScript layer.
    void commandLine()
    {
        const QString odd = u"/tmp/Bob's \"$HOME\" \\ `x`/-Quorvel app"_qs;
        Command inner(u"printf"_qs);
        // printf repeats its format for each remaining argument, so every argument ends with a bar
        // in the output. The last argument is two literal apostrophes, not an empty text.
        inner.quoted(u"%s|"_qs).quoted(odd).quoted(u"''"_qs);
        const QString expected = odd + u"|''|"_qs;
        QCOMPARE(inner.arguments(), (QStringList{u"%s|"_qs, odd, u"''"_qs}));
        QCOMPARE(shellPrints(inner.text()), expected);

        const ToolTable linux = LinuxTools();
        const Command pkexec = linux.elevated(linux, inner);
        QCOMPARE(pkexec.program(), u"/usr/bin/pkexec"_qs);
        // pkexec gets the inner program and its arguments as separate words, with no shell in
        // between, so the list must be unchanged.
        QCOMPARE(pkexec.arguments(), QStringList{u"printf"_qs} + inner.arguments());
        QCOMPARE(pkexec.text(), u"/usr/bin/pkexec "_qs + inner.text());

        const ToolTable mac = MacTools();
        const Command osascript = mac.elevated(mac, inner);
        QCOMPARE(osascript.program(), u"/usr/bin/osascript"_qs);
        QCOMPARE(osascript.arguments().size(), 2);
        QCOMPARE(osascript.arguments().at(0), u"-e"_qs);
        const QString script = osascript.arguments().at(1);
        const QString head = u"do shell script \""_qs;
        const QString tail = u"\" with administrator privileges"_qs;
        QVERIFY(script.startsWith(head) && script.endsWith(tail));
        const QString literal = script.mid(head.size(), script.size() - head.size() - tail.size());
        QString line;
        for (qsizetype i = 0; i < literal.size(); ++i)
            line += literal.at(literal.at(i) == u'\\' ? ++i : i);
        // What AppleScript would hand to its shell must be the inner command line, which was shown
        // above to print the expected text.
        QCOMPARE(line, inner.text());
        QCOMPARE(osascript.text(), u"/usr/bin/osascript -e "_qs + ShellQuote(script));
    }
};

QTEST_GUILESS_MAIN(TestCommands)
#include "TestCommands.moc"
