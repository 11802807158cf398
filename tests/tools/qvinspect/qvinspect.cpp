// SPDX-License-Identifier: GPL-3.0-or-later
// Developer tool for looking into the files the program reads and writes.
//   qvinspect dump FILE.qvf            prints a macro file as JSON: the headers and every stored member of
//                                      every action and sub-action
//   qvinspect write FILE.json OUT.qvf  writes a macro file (current format) from JSON of that shape
//   qvinspect vars FILE.dat            prints the names and values of a variable exchange file as JSON
// The JSON uses the member names of the fixture descriptions in tests/data/macros. Exit status 0 on success,
// 1 for a file that cannot be read, parsed or written and for a wrong command line (with a message on stderr).
#include "model/LeStream.h"
#include "model/MacroActions.h"
#include "model/MacroFileFormat.h"
#include "model/QVXVarFile.h"
#include "tests/support/ActionJson.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTextStream>

#include <bit>
#include <cmath>
#include <limits>

using namespace qv;
using qv::test::actionJson;

namespace {

/// Offset of the display header in a file image: behind the version header.
constexpr int kSysInfoOffset = 8;
// Five 32-bit integers: the monitor count and the four desktop edges, in the order readSysInfo
// writes them. Monitor records follow this part and are not counted in it.
constexpr int kSysInfoSize = 20;
/// Deepest sub-action nesting accepted from JSON, the same bound the file reader applies.
constexpr int kMaxDepth = kMaxSubActionDepth;

// Returns the exit status, so a caller can report and leave in one statement: return fail(...).
int fail(const QString& message)
{
    QTextStream(stderr) << "qvinspect: " << message << '\n';
    return 1;
}

// ---- Printing ----

int dumpMacro(const QString& path)
{
    // Also turns away a directory, before any load hook is set.
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("no such file: %1").arg(path));
    QJsonObject header;
    QJsonArray monitors;
    std::int32_t formatVersion = 0;
    QString error;
    // The load hooks are not members of the document: they are set before LoadFromFile and fill
    // the locals above by reference, so those locals must outlive the load.
    OnLoadVersion = [&](TMacroFile*, const TVersionHeader& v, bool& canLoad) {
        switch (CheckFormatVersion(v)) {
        case TFormatCheck::Readable:
            break;
        case TFormatCheck::Invalid:
            error = QStringLiteral("not a macro file (version %1)").arg(v.MinVersion);
            break;
        case TFormatCheck::TooNew:
            error = QStringLiteral("format %1 is newer than this program reads").arg(v.MinVersion);
            break;
        case TFormatCheck::TooOld:
            error = QStringLiteral("format of writer %1 is too old to read").arg(v.Version);
            break;
        }
        // The three refusing cases fill error, so only a readable version lets the load go on.
        canLoad = error.isEmpty();
        formatVersion = formatVersionOf(v);
        header[u"writerVersion"_qs] = v.Version;
    };
    OnLoadEnd = [&](TMacroFile*, const TSysInfoHeader& s, const std::vector<TQVXMonitorInfo>& m) {
        header[u"desktop"_qs] =
            QJsonArray{s.DesktopRectLeft, s.DesktopRectTop, s.DesktopRectRight, s.DesktopRectBottom};
        for (const auto& d : m)
            monitors.append(QJsonArray{d.Width, d.Height, double(d.Scale)});
    };
    // The first message stays: after a refused version, the more exact text set in OnLoadVersion
    // is not replaced by the general one.
    OnLoadError = [&](TMacroFile*, int, const QString& msg) {
        if (error.isEmpty())
            error = msg.isEmpty() ? QStringLiteral("the file is short or damaged") : msg;
    };
    TMacroFile doc;
    doc.LoadFromFile(path);
    // Catches a load that ended without success but left no message through the hooks.
    if (error.isEmpty() && !doc.Loaded())
        error = QStringLiteral("the file is short or damaged");
    if (!error.isEmpty())
        return fail(QStringLiteral("%1: %2").arg(path, error));

    // From here on the load has succeeded, so the document's own values can be added to what the
    // hooks collected.
    header[u"count"_qs] = doc.ActionList().Count();
    header[u"speed"_qs] = doc.Speed();
    header[u"showMouseMoves"_qs] = doc.ShowMouseMoves();
    header[u"showMouseClicks"_qs] = doc.ShowMouseClicks();
    header[u"showKeys"_qs] = doc.ShowKeys();
    header[u"showSleeps"_qs] = doc.ShowSleeps();
    header[u"showFocus"_qs] = doc.ShowFocus();
    header[u"showNotifs"_qs] = doc.ShowNotifs();
    header[u"saveMousePath"_qs] = doc.SaveMousePath();
    header[u"pathMode"_qs] = int(doc.PathMode());
    header[u"repeatCount"_qs] = doc.DocRepeatCount();
    header[u"relativeMouseMove"_qs] = doc.RelativeMouseMove();
    header[u"afterPlayBits"_qs] = int(doc.CmdExtraData());
    // Older headers store no creation date (the loader takes the time of loading): null.
    header[u"createDate"_qs] = formatVersion > FormatGate::FileHeader ? QJsonValue(doc.CreateDate()) : QJsonValue();
    header[u"monitors"_qs] = monitors;
    QJsonArray actions;
    for (const auto& a : doc.ActionList())
        actions.append(actionJson(*a, &doc.ActionList()));
    const QJsonObject root{{u"formatVersion"_qs, formatVersion}, {u"header"_qs, header}, {u"actions"_qs, actions}};
    QTextStream(stdout) << QJsonDocument(root).toJson();
    return 0;
}

// ---- Writing ----

/// Reads typed members out of JSON objects; the first problem is kept with the path of the member.
class JsonIn
{
public:
    // The error text is also the state: empty means that everything read so far was good.
    [[nodiscard]] bool ok() const noexcept { return m_error.isEmpty(); }
    [[nodiscard]] const QString& error() const noexcept { return m_error; }
    // Later problems are dropped because they often follow from the first. A missing "speed" is
    // reported as missing; the type check that then fails on the undefined value adds nothing.
    void setError(const QString& where, const QString& what)
    {
        if (m_error.isEmpty())
            m_error = QStringLiteral("%1: %2").arg(where, what);
    }

    // Only an absent key is an error here. A null counts as present and is left to the type check
    // of the caller. For an absent key the undefined value is still returned, so callers need no
    // branch of their own.
    QJsonValue member(const QJsonObject& o, const QString& where, const QString& key)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            setError(where, QStringLiteral("\"%1\" is missing").arg(key));
        return v;
    }
    /// An integral number within [lo, hi].
    double integer(const QJsonValue& v, const QString& where, double lo, double hi)
    {
        // A value that is not a number becomes NaN here, which the next check refuses.
        const double d = v.toDouble(std::numeric_limits<double>::quiet_NaN());
        // 1.5 fails because truncation gives 1, and 2147483648 fails against the int32 upper
        // bound. A double holds every 32-bit integer exactly, so the comparison with the bounds
        // loses nothing.
        if (!v.isDouble() || std::isnan(d) || d != std::trunc(d) || d < lo || d > hi) {
            setError(where, QStringLiteral("expected an integer from %1 to %2").arg(lo, 0, 'f', 0).arg(hi, 0, 'f', 0));
            // Zero lies within the target types of the callers, so their casts stay defined after
            // an error.
            return 0;
        }
        return d;
    }
    // The bounds are those of the target type, which is what makes the narrowing cast valid.
    std::int32_t int32(const QJsonObject& o, const QString& where, const QString& key)
    {
        return std::int32_t(integer(member(o, where, key), where + u'.' + key,
                                    std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max()));
    }
    // Takes values above 2147483647, which int32 would refuse, and refuses negative ones.
    std::uint32_t uint32(const QJsonObject& o, const QString& where, const QString& key)
    {
        return std::uint32_t(integer(member(o, where, key), where + u'.' + key, 0,
                                     std::numeric_limits<std::uint32_t>::max()));
    }
    // Strict about the type: 0 and 1 are errors, not false and true. Returns false after an error.
    bool boolean(const QJsonObject& o, const QString& where, const QString& key)
    {
        const QJsonValue v = member(o, where, key);
        if (!v.isBool())
            setError(where + u'.' + key, QStringLiteral("expected true or false"));
        return v.toBool();
    }
    // The member must be there even when it has nothing to say: "" is accepted, null is not.
    QString text(const QJsonObject& o, const QString& where, const QString& key)
    {
        const QJsonValue v = member(o, where, key);
        if (!v.isString())
            setError(where + u'.' + key, QStringLiteral("expected a string"));
        return v.toString();
    }
    // Returns an empty array after an error, so a loop over the result does nothing.
    QJsonArray array(const QJsonObject& o, const QString& where, const QString& key)
    {
        const QJsonValue v = member(o, where, key);
        if (!v.isArray())
            setError(where + u'.' + key, QStringLiteral("expected an array"));
        return v.toArray();
    }
    QJsonObject object(const QJsonValue& v, const QString& where)
    {
        if (!v.isObject())
            setError(where, QStringLiteral("expected an object"));
        return v.toObject();
    }

private:
    // Never cleared, so one JsonIn serves one input document and a problem anywhere fails the
    // whole of it.
    QString m_error;
};

// Declared ahead because readAction and readActions call each other, once per nesting level.
void readActions(JsonIn& in, const QJsonArray& list, const QString& where, TMacroFile& doc,
                 MacroActionList& target, int depth);

// Returns an action even after an error, filled only in part. That does no harm because writeMacro
// checks the reader before it builds the file image, and drops the whole document on a problem.
std::unique_ptr<TMacroAction> readAction(JsonIn& in, const QJsonObject& o, const QString& where, TMacroFile& doc,
                                         int depth)
{
    // Members are set directly: the setters would apply kind defaults and fire label events.
    auto a = std::make_unique<TMacroAction>(&doc);
    a->fActionType = TActionType(in.int32(o, where, u"kind"_qs));
    a->fDelay = in.int32(o, where, u"delay"_qs);
    const QJsonArray params = in.array(o, where, u"params"_qs);
    // Exactly six are wanted: a shorter list is not padded and a longer one is not cut.
    if (in.ok() && params.size() != 6)
        in.setError(where + u".params"_qs, QStringLiteral("expected 6 numbers"));
    // Ties the position in the JSON array to the member: index 0 goes to fParam1, index 5 to
    // fParam6. The order here is therefore part of the JSON format.
    std::int32_t* const fields[] = {&a->fParam1, &a->fParam2, &a->fParam3, &a->fParam4, &a->fParam5, &a->fParam6};
    for (int i = 0; in.ok() && i < 6; ++i)
        *fields[i] = std::int32_t(in.integer(params.at(i), QStringLiteral("%1.params[%2]").arg(where).arg(i),
                                             std::numeric_limits<std::int32_t>::min(),
                                             std::numeric_limits<std::int32_t>::max()));
    a->fCount = in.int32(o, where, u"count"_qs);
    a->fExtraData = in.int32(o, where, u"extra"_qs);
    a->fEnabled = in.boolean(o, where, u"enabled"_qs);
    a->fGroupColor = in.uint32(o, where, u"groupColor"_qs);
    a->fEndOfGroup = in.boolean(o, where, u"endOfGroup"_qs);
    a->fExpanded = in.boolean(o, where, u"expanded"_qs);
    a->fIsBreakpoint = in.boolean(o, where, u"breakpoint"_qs);
    a->fText = in.text(o, where, u"text"_qs);
    a->fText2 = in.text(o, where, u"text2"_qs);
    a->fLabelName = in.text(o, where, u"label"_qs);
    a->fTargetLabel = in.text(o, where, u"targetLabel"_qs);
    a->fTimeoutLabel = in.text(o, where, u"timeoutLabel"_qs);
    a->fComment = in.text(o, where, u"comment"_qs);
    a->fGroup = in.text(o, where, u"group"_qs);
    // Stops before the sub-actions, so a faulty action does not start further recursion.
    if (!in.ok())
        return a;
    // Top-level actions have depth 0, so depths 0 to kMaxDepth - 1 are accepted. With a bound of
    // 2, an action in actions[0].trueSubs passes (depth 1), and one in the trueSubs of that action
    // is refused (depth 2). The check stands before the recursion and so limits the stack as well.
    if (depth >= kMaxDepth) {
        in.setError(where, QStringLiteral("sub-actions nest deeper than %1 levels").arg(kMaxDepth));
        return a;
    }
    // Both arrays are required, even when empty. The path grows with each level, so a message can
    // name a place such as actions[0].trueSubs[2].text.
    readActions(in, in.array(o, where, u"trueSubs"_qs), where + u".trueSubs"_qs, doc, a->fTrueSubActions, depth + 1);
    readActions(in, in.array(o, where, u"falseSubs"_qs), where + u".falseSubs"_qs, doc, a->fFalseSubActions,
                depth + 1);
    return a;
}

// Appends to target in the order of the JSON list and ends at the first problem. The nesting level
// of the actions it reads is depth; only readAction raises it.
void readActions(JsonIn& in, const QJsonArray& list, const QString& where, TMacroFile& doc,
                 MacroActionList& target, int depth)
{
    for (int i = 0; in.ok() && i < list.size(); ++i) {
        const QString at = QStringLiteral("%1[%2]").arg(where).arg(i);
        const QJsonObject o = in.object(list.at(i), at);
        // Skipped when the element is not an object, which would otherwise be read as an action
        // with every member missing. The list takes over ownership of the action.
        if (in.ok())
            target.Add(readAction(in, o, at, doc, depth));
    }
}

/// The display header and records from the "desktop" and "monitors" members (both optional: none written).
QByteArray readSysInfo(JsonIn& in, const QJsonObject& header)
{
    LeWriter out;
    // An absent member and one that is not an array both come out as an empty array, without an
    // error.
    const QJsonArray monitors = header.value(u"monitors"_qs).toArray();
    const QJsonArray desktop = header.value(u"desktop"_qs).toArray();
    // Absent or empty is allowed and gives zeros below; any other length than four is an error.
    if (!desktop.isEmpty() && desktop.size() != 4)
        in.setError(u"header.desktop"_qs, QStringLiteral("expected 4 numbers"));
    // The count stands before the edges and the records, so it is taken from the array before the
    // records are checked. If a record then proves wrong, the bytes no longer match the count, but
    // the error keeps them from being used.
    out.writeInt(std::int32_t(monitors.size()));
    constexpr double lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
    // Four integers are written in either case, which keeps the fixed part at kSysInfoSize bytes.
    for (int i = 0; i < 4; ++i)
        out.writeInt(std::int32_t(
            desktop.size() == 4 ? in.integer(desktop.at(i), QStringLiteral("header.desktop[%1]").arg(i), lo, hi) : 0));
    // Each record adds three 32-bit values, 12 bytes: two monitors give 20 + 24 = 44 bytes in all.
    for (int i = 0; in.ok() && i < monitors.size(); ++i) {
        const QString at = QStringLiteral("header.monitors[%1]").arg(i);
        const QJsonArray m = monitors.at(i).toArray();
        if (m.size() != 3 || !m.at(2).isDouble()) {
            in.setError(at, QStringLiteral("expected [width, height, scale]"));
            break;
        }
        out.writeInt(std::int32_t(in.integer(m.at(0), at, lo, hi)));
        out.writeInt(std::int32_t(in.integer(m.at(1), at, lo, hi)));
        // The scale is stored as the bit pattern of a 32-bit float, not as a rounded number: 1.5
        // is written as 0x3FC00000.
        out.writeInt(std::bit_cast<std::uint32_t>(float(m.at(2).toDouble())));
    }
    return out.data();
}

// Works in stages: parse the JSON, fill a document, let it build its image in memory, replace the
// display header, then write the result. The output path is not touched until all the earlier
// stages have succeeded.
int writeMacro(const QString& jsonPath, const QString& outPath)
{
    QFile src(jsonPath);
    if (!src.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("%1: %2").arg(jsonPath, src.errorString()));
    QJsonParseError parseError;
    const QJsonDocument json = QJsonDocument::fromJson(src.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(QStringLiteral("%1: offset %2: %3").arg(jsonPath).arg(parseError.offset).arg(parseError.errorString()));
    JsonIn in;
    // Recorded before the members are read, so a file that holds an array reports this and not the
    // missing header that follows from it.
    if (!json.isObject())
        in.setError(u"top level"_qs, QStringLiteral("expected an object"));
    const QJsonObject root = json.object();
    const QJsonObject header = in.object(root.value(u"header"_qs), u"header"_qs);
    const QJsonArray actions = in.array(root, u"top level"_qs, u"actions"_qs);
    TMacroFile doc;
    QByteArray sysInfo;
    // A missing header or action list ends the reading here; the members would only add errors
    // that are dropped.
    if (in.ok()) {
        const QString h = u"header"_qs;
        doc.SetSpeed(in.int32(header, h, u"speed"_qs));
        doc.SetShowMouseMoves(in.boolean(header, h, u"showMouseMoves"_qs));
        doc.SetShowMouseClicks(in.boolean(header, h, u"showMouseClicks"_qs));
        doc.SetShowKeys(in.boolean(header, h, u"showKeys"_qs));
        doc.SetShowSleeps(in.boolean(header, h, u"showSleeps"_qs));
        doc.SetShowFocus(in.boolean(header, h, u"showFocus"_qs));
        doc.SetShowNotifs(in.boolean(header, h, u"showNotifs"_qs));
        doc.SetSaveMousePath(in.boolean(header, h, u"saveMousePath"_qs));
        doc.SetPathMode(TPathMode(in.int32(header, h, u"pathMode"_qs)));
        doc.SetDocRepeatCount(in.int32(header, h, u"repeatCount"_qs));
        doc.SetRelativeMouseMove(in.boolean(header, h, u"relativeMouseMove"_qs));
        // The range is that of the 16-bit member, so the cast cannot cut off bits.
        doc.SetCmdExtraData(std::uint16_t(in.integer(in.member(header, h, u"afterPlayBits"_qs),
                                                     u"header.afterPlayBits"_qs, 0, 0xFFFF)));
        // Null is what dumpMacro prints for older headers, so its output can be read back. For
        // null or an absent member the document keeps the date it already has.
        const QJsonValue date = header.value(u"createDate"_qs);
        if (date.isDouble())
            doc.fCreateDate = date.toDouble();
        else if (!date.isNull() && !date.isUndefined())
            in.setError(u"header.createDate"_qs, QStringLiteral("expected a number or null"));
        sysInfo = readSysInfo(in, header);
        readActions(in, actions, u"actions"_qs, doc, doc.ActionList(), 0);
    }
    // The one place where reading errors are reported. Everything since the document was created
    // may be incomplete until this check has passed.
    if (!in.ok())
        return fail(QStringLiteral("%1: %2").arg(jsonPath, in.error()));

    // The document writes the display header of this machine's displays (none here); put the stored ones in.
    QBuffer image;
    // Built in memory first because the display header has to be exchanged before the bytes reach
    // a file.
    image.open(QIODevice::WriteOnly);
    if (!doc.SaveToDevice(image))
        return fail(QStringLiteral("could not build the file image"));
    QByteArray bytes = image.data();
    // Replaces bytes 8 to 27. With monitors the new block is longer than the old one, and the
    // replacement moves the bytes behind it back. This depends on the document having written no
    // monitor records of its own, since those would stay behind the new block.
    bytes.replace(kSysInfoOffset, kSysInfoSize, sysInfo);

    QSaveFile out(outPath);
    // QSaveFile writes to a temporary file and puts it in place only on commit, so a failure
    // leaves an existing output file as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return fail(QStringLiteral("%1: %2").arg(outPath, out.errorString()));
    return 0;
}

// ---- Variable files ----

int dumpVars(const QString& path)
{
    // Opened only to get a proper message for an unreadable file; the loader below is given the
    // path and opens the file for itself.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("%1: %2").arg(path, f.errorString()));
    f.close();
    QJsonArray pairs;
    // An array of pairs, not one object with the names as keys, keeps the order in which the
    // loader reports them and would keep a name reported twice.
    LoadVarFile(path, [&](const QString& name, const QString& value) {
        pairs.append(QJsonObject{{u"name"_qs, name}, {u"value"_qs, value}});
    });
    QTextStream(stdout) << QJsonDocument(pairs).toJson();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // value() gives an empty string when there is no argument, where at() would be out of range.
    // An empty command matches none below and leads to the usage text.
    const QString command = args.value(1);
    // The size includes the program name: three for one file, four for "write" with its two. Extra
    // arguments also lead to the usage text.
    if (command == u"dump"_qs && args.size() == 3)
        return dumpMacro(args.at(2));
    if (command == u"write"_qs && args.size() == 4)
        return writeMacro(args.at(2), args.at(3));
    if (command == u"vars"_qs && args.size() == 3)
        return dumpVars(args.at(2));
    QTextStream(stderr) << "usage: qvinspect dump FILE.qvf | write FILE.json OUT.qvf | vars FILE.dat\n";
    return 1;
}
