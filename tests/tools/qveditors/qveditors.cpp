// SPDX-License-Identifier: GPL-3.0-or-later
// Editor gallery: opens the action editors on the real platform, the way the program opens them, and prints
// what they produced.
//   qveditors --list                     prints the editor table: kind, class, help keyword, what opens
//   qveditors --new KIND                 opens the editor for a new action of KIND
//   qveditors --edit KIND                opens it on a sample action of KIND (fields set, a variable binding)
//   qveditors --file FILE.qvf INDEX      opens it on action INDEX of a macro file (its labels fill the jump
//                                        combos; INDEX is the selected row the editor walks the actions from)
//   qveditors --form                     opens a sample form of the binding layer
// Options: --shot FILE.png saves a picture of the editor once it shows; --press ok|cancel presses that button
// after it shows (for scripted runs), --press programming opens the editor's sub-action list (pictured by
// --shot in place of the editor) and cancels both; with --edit, --text TEXT, --param1 N, --param5 N, --target LABEL and
// --timeout LABEL replace those members of the sample action; --dev opens the editor as a sub-action's editor; --known A,B makes those
// variable names known; --image-var NAME binds the picture of a picture kind to the variable NAME;
// --hotkey-steps N presses the capture hot key (Ctrl-K unless set) N times in a SmartClick editor before the
// shot; --menu-shot FILE.png saves a picture of the first rich-text field's menu with its
// Variables submenu open; --models N registers stand-in AI engines whose model list has N models (3 unless
// given) for the AI editors; --panel-shot FILE.png saves a picture of an AI editor's settings panel shown
// beside it. Prints the resulting action as JSON, or "cancelled". Exit status 0, or
// 1 for a wrong command line or an unreadable file (with a message on stderr).
#include "app/shell/ProcessHooks.h"
#include "ai/AIPresets.h"
#include "dialogs/AISettingsWnd.h"
#include "dialogs/EditorContext.h"
#include "dialogs/EditorRegistry.h"
#include "dialogs/MacroDlg.h"
#include "dialogs/RichPopup.h"
#include "dialogs/SmartClickDlg.h"
#include "model/VariableStore.h"
#include "model/MacroActions.h"
#include "platform/Platform.h"
#include "tests/dialogs/TestEditors.h"
#include "tests/support/ActionJson.h"
#include "tests/support/FakeAIEngine.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScreen>
#include <QJsonDocument>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTextStream>
#include <QTimer>

using namespace qv;

namespace {

int fail(const QString& message)
{
    QTextStream(stderr) << "qveditors: " << message << '\n';
    return 1;
}

void print(const TMacroAction* action)
{
    QTextStream out(stdout);
    if (action)
        out << QJsonDocument(test::actionJson(*action)).toJson();
    else
        out << "cancelled\n";
}

/// A sample action of a kind: every common member set, one variable binding.
void fillSample(TMacroAction& a)
{
    a.fText = QStringLiteral("sample");
    a.fParam1 = 10;
    a.fParam2 = 20;
    a.fParam3 = 300;
    a.fParam4 = 200;
    a.fCount = 2;
    a.fDelay = MakeLong(30, 1);
    a.fTargetLabel = QStringLiteral("$END");
    a.fTimeoutLabel = QStringLiteral("$NEXT");
    if (TMacroAction* binding = a.VarSubActionForField(Field::X, true))
        binding->SetText(QStringLiteral("xpos"));
    // What a kind's fields mean where the common sample would not be a value of its own.
    switch (a.fActionType) {
    case 4:
    case 5:
        a.fParam1 = 96; // F5
        a.fParam3 = 1;
        break;
    case 9:
        a.fParam3 = std::int32_t(0xFFFF8000u);
        a.fParam4 = 12;
        break;
    case 13:
    case 14:
        a.fParam1 = 0x0600 | 40; // Shift-Ctrl-K
        break;
    case 28:
    case 29:
        a.fExtraData = 3; // an area of the desktop: (10, 20), 300 × 200
        break;
    // the AI kinds: a prompt in front of their settings, the area packed in halves
    case 33:
        a.fText = QStringLiteral("Summarise {#get text} in three lines|||100|80|80|gpt-4o|0");
        a.fTargetLabel = QStringLiteral("summary");
        break;
    case 37:
        a.fTimeoutLabel = QStringLiteral("What does this dialog ask for?|||100|70|50|gpt-4o|0");
        a.fTargetLabel = QStringLiteral("answer");
        a.fParam1 = 1024;
        a.fParam2 = 1;
        a.fParam3 = MakeLong(100, 50);
        a.fParam4 = MakeLong(300, 200);
        a.fParam5 = 1;
        a.fExtraData = 3;
        break;
    case 38:
        a.fTimeoutLabel = QStringLiteral("A lighthouse at dawn|");
        a.fTargetLabel = QStringLiteral("picture");
        a.fParam1 = MakeLong(1792, 1024);
        a.fParam2 = 1;
        a.fParam3 = 2;
        break;
    case 40: {
        QImage picture(64, 40, QImage::Format_ARGB32);
        picture.fill(QColor(0x70, 0xA8, 0xE0));
        QPainter painter(&picture);
        painter.setBrush(QColor(0xF0, 0xD0, 0x40));
        painter.drawEllipse(QRect(8, 6, 20, 20));
        painter.end();
        a.SetImageData(picture);
        a.fTimeoutLabel = QStringLiteral("Make the sky darker|");
        a.fTargetLabel = QStringLiteral("edited");
        a.fParam1 = 0;
        a.fParam2 = 2;
        break;
    }
    case 44:
        a.fText = QStringLiteral("the blue Save button||sg-precise|50");
        a.fCount = MakeLong(1, 0x0101); // right click
        a.fDelay = MakeLong(0, 4);
        a.fTimeoutLabel = QStringLiteral("$END");
        a.fParam3 = MakeLong(100, 50);
        a.fParam4 = MakeLong(300, 200);
        a.fExtraData = 3;
        break;
    case 15:
        a.fText = QStringLiteral("done {#get name} here");
        break;
    case 19:
        a.fText = QStringLiteral("/tmp/{#get folder}/result.txt");
        a.fParam1 = 2;
        break;
    case 17:
    case 18: {
        // A small picture: a button face with a mark, as a user would cut it.
        QImage picture(64, 40, QImage::Format_ARGB32);
        picture.fill(QColor(0xE8, 0xE8, 0xEC));
        QPainter painter(&picture);
        painter.setPen(QColor(0x50, 0x50, 0x60));
        painter.setBrush(QColor(0x30, 0x80, 0xD0));
        painter.drawRoundedRect(QRect(4, 6, 56, 28), 6, 6);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRect(24, 12, 16, 16));
        painter.end();
        a.SetImageData(picture);
        a.fParam6 = 1;
        a.fExtraData = MakeLong(a.fActionType == 17 ? 3 : 0, 20);
        a.fCount = a.fActionType == 17 ? MakeLong(1, 0x0001) : 1;
        a.fParam2 = 1;
        a.fParam5 = a.fActionType == 18 ? MakeLong(250, 0) : 0;
        break;
    }
    default:
        break;
    }
}

/// Stand-in engines for the AI editors: a text, vision and image engine with `models` models and sizes, and a screen-grounding engine with two models.
void registerStandInEngines(int models)
{
    static const char* const names[] = {"GPT-4o",        "GPT-4o mini",   "GPT-4.1",     "GPT-4.1 mini", "GPT-4.1 nano",
                                        "GPT-5",         "GPT-5 mini",    "GPT-5 nano",  "o3",           "o4-mini",
                                        "Claude Sonnet", "Claude Haiku",  "Llama 3.2",   "Mistral Large", "Gemma 3"};
    QStringList ids, shown;
    for (int i = 0; i < models; ++i) {
        const QString name = i < int(std::size(names)) ? QLatin1String(names[i]) : QStringLiteral("Model %1").arg(i + 1);
        shown << name;
        ids << name.toLower().replace(u' ', u'-');
    }
    auto text = std::make_shared<test::FakeAIEngine<IAIEngineText, IAIEngineTextImage, IAIEngineImage, IAIModelSelection>>(
        QStringLiteral("OpenAI"));
    text->modelIDs = ids.join(u',');
    text->modelNames = shown.join(u',');
    text->sizes = QStringLiteral("1024x1024,1024x1792,1792x1024");
    auto grounding = std::make_shared<test::FakeAIEngine<IAIEngineCUA, IAIModelSelection>>(QStringLiteral("ScreenGrasp"));
    grounding->modelIDs = QStringLiteral("sg-fast,sg-precise");
    grounding->modelNames = QStringLiteral("Fast,Precise");
    grounding->supportedSettings = QStringLiteral("Accuracy,Model");
    RegisterAIEngine(text);
    RegisterAIEngine(grounding);
}

std::unique_ptr<TMacroDlg> makeFormDemo()
{
    return std::make_unique<test::TFormDemoDlg>();
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qveditors"));
    QStringList args = QApplication::arguments().mid(1);

    QString shot, press, text, param1, param5, target, timeout, menuShot, known, imageVar, hotkeySteps, models,
        panelShot;
    const std::pair<const char*, QString*> options[] = {
        {"--shot", &shot},     {"--press", &press},       {"--text", &text},  {"--param1", &param1}, {"--param5", &param5},
        {"--target", &target}, {"--menu-shot", &menuShot}, {"--known", &known}, {"--timeout", &timeout},
        {"--image-var", &imageVar}, {"--hotkey-steps", &hotkeySteps}, {"--models", &models},
        {"--panel-shot", &panelShot}};
    for (const auto& [option, value] : options) {
        const int at = int(args.indexOf(QLatin1String(option)));
        if (at < 0)
            continue;
        if (at + 1 >= args.size())
            return fail(QStringLiteral("%1 needs a value").arg(QLatin1String(option)));
        *value = args.at(at + 1);
        args.remove(at, 2);
    }
    const bool dev = args.removeAll(QStringLiteral("--dev")) > 0;
    for (const QString& name : known.split(u',', Qt::SkipEmptyParts))
        VariableStore().AddVarName(name);
    if (!press.isEmpty() && press != u"ok" && press != u"cancel" && press != u"programming")
        return fail(QStringLiteral("--press takes ok, cancel or programming"));
    if (args.isEmpty())
        return fail(QStringLiteral("usage: qveditors --list | --new KIND | --edit KIND | --file FILE.qvf INDEX | --form"));

    const QString command = args.takeFirst();
    if (command == u"--list") {
        QTextStream out(stdout);
        for (int kind = -1; kind <= kMaxActionType; ++kind) {
            const EditorRow* row = FindEditorRow(kind);
            out << kind << '\t' << (row ? row->className : "-") << '\t' << (row ? row->helpKeyword : "-") << '\t'
                << (!row ? "none" : row->factory ? "editor" : "placeholder") << '\n';
        }
        return 0;
    }

    registerStandInEngines(models.isEmpty() ? 3 : models.toInt());
    const auto platform = platform::createPlatform();
    BindProcessHooks(*platform);
    TEditorContext& context = EditorContext();
    TMacroFile document;
    SetCurrentMacro(&document);
    context.OnGetLabelNames = [&document](QStringList& names) {
        for (const auto& a : document.ActionList())
            if (!a->LabelName().isEmpty() && !names.contains(a->LabelName()))
                names.append(a->LabelName());
    };
    int selectedRow = -1; // none: a walk starts at the last action
    context.OnIterateActions = [&document, &selectedRow](bool forward,
                                                         const std::function<bool(TMacroAction&)>& visit) {
        const int count = document.ActionList().Count();
        for (int i = selectedRow >= 0 ? selectedRow : count - 1; i >= 0 && i < count; i += forward ? 1 : -1)
            if (!visit(*document.ActionList()[i]))
                return;
    };
    if (!hotkeySteps.isEmpty() && context.CaptureHotkey == 0)
        context.CaptureHotkey = 0x0400 | 40; // Ctrl-K
    context.RunModal = [&shot, &press, &menuShot, &hotkeySteps, &panelShot](QDialog& editor) {
        QTimer::singleShot(300, &editor, [&editor, &shot, &press, &menuShot, &hotkeySteps, &panelShot] {
            if (auto* smart = qobject_cast<TSmartClickDlg*>(&editor))
                for (int i = 0; i < hotkeySteps.toInt(); ++i)
                    smart->HotkeyPressed(EditorContext().CaptureHotkey);
            if (!shot.isEmpty() && !editor.grab().save(shot))
                QTextStream(stderr) << "qveditors: cannot write " << shot << '\n';
            auto* dlg = qobject_cast<TMacroDlg*>(&editor);
            if (auto* panel = editor.findChild<TOAISettingsWnd*>(); panel && !panelShot.isEmpty()) {
                panel->ShowBeside(editor, 60, false);
                QTest::qWait(300);
                QPixmap picture = panel->grab();
                if (panel->ModelEdit()->isVisible()) {
                    // The filter box: "mini" typed, its list open below it; pictured from the screen.
                    panel->ModelEdit()->lineEdit()->selectAll();
                    QTest::keyClicks(panel->ModelEdit()->lineEdit(), QStringLiteral("mini"));
                    QTest::qWait(300);
                    const QRect both = panel->frameGeometry().united(panel->ModelEdit()->view()->window()->frameGeometry());
                    picture = QGuiApplication::primaryScreen()->grabWindow(0, both.x(), both.y(), both.width(), both.height());
                    panel->ModelEdit()->hidePopup();
                }
                if (!picture.save(panelShot))
                    QTextStream(stderr) << "qveditors: cannot write " << panelShot << '\n';
                panel->hide();
            }
            auto* field = editor.findChild<VarRichEdit*>();
            if (!menuShot.isEmpty() && dlg && field) {
                TRichPopup* popup = dlg->RichPopup();
                popup->PopupFor(field, field->mapToGlobal(QPoint(20, 10)));
                popup->VarsItem->menu()->popup(popup->mapToGlobal(popup->actionGeometry(popup->VarsItem).topRight()));
                QCoreApplication::processEvents();
                QTest::qWait(200);
                QPixmap both(popup->width() + popup->VarsMenu()->width(),
                             std::max(popup->height(), popup->VarsMenu()->height()));
                both.fill(Qt::white);
                QPainter painter(&both);
                painter.drawPixmap(0, 0, popup->grab());
                painter.drawPixmap(popup->width(), 0, popup->VarsMenu()->grab());
                painter.end();
                if (!both.save(menuShot))
                    QTextStream(stderr) << "qveditors: cannot write " << menuShot << '\n';
                popup->VarsMenu()->hide();
                popup->hide();
            }
            if (press == u"programming" && dlg)
                dlg->DevBtn()->click(); // the list runs here, with this runner
            if (!press.isEmpty())
                if (auto* button = editor.findChild<QPushButton*>(press == u"ok" ? u"OKBtn"_qs : u"CancelBtn"_qs))
                    button->click();
        });
        return editor.exec();
    };

    int status = 0;
    bool ok = false;
    if (command == u"--new" || command == u"--edit" || command == u"--form") {
        int kind = 8;
        if (command != u"--form") {
            kind = args.value(0).toInt(&ok);
            if (!ok || kind < -1 || kind > kMaxActionType)
                status = fail(QStringLiteral("KIND must be a number from -1 to %1").arg(kMaxActionType));
        } else {
            SetEditorFactory(kind, makeFormDemo);
        }
        if (status == 0 && command == u"--new") {
            bool multi = false;
            const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(TActionType(kind), multi, dev);
            print(action.get());
        } else if (status == 0) {
            TMacroAction action;
            action.SetActionType(TActionType(kind));
            fillSample(action);
            if (command == u"--form") {
                action.fText = QStringLiteral("Editor|Untitled");
                action.fParam5 = 0x0100; // size check on: the size fields and the found target show
            }
            if (!text.isNull())
                action.fText = text;
            if (!param1.isNull())
                action.fParam1 = param1.toInt();
            if (!param5.isNull())
                action.fParam5 = param5.toInt();
            if (!target.isNull())
                action.fTargetLabel = target;
            if (!timeout.isNull())
                action.fTimeoutLabel = timeout;
            if (!imageVar.isNull())
                if (TMacroAction* binding = action.VarSubActionForField(Field::Image, true))
                    binding->SetText(imageVar);
            print(ExecuteEditActionDialog(action, QString(), dev) ? &action : nullptr);
        }
    } else if (command == u"--file") {
        const int index = args.value(1).toInt(&ok);
        if (args.size() < 2 || !ok)
            status = fail(QStringLiteral("--file needs FILE.qvf and INDEX"));
        else if (document.LoadFromFile(args.at(0)); !document.Loaded())
            status = fail(QStringLiteral("cannot read %1").arg(args.at(0)));
        else if (index < 0 || index >= document.ActionList().Count())
            status = fail(QStringLiteral("INDEX must be below %1").arg(document.ActionList().Count()));
        else {
            TMacroAction& action = *document.ActionList()[index];
            selectedRow = index;
            print(ExecuteEditActionDialog(action, QString(), false) ? &action : nullptr);
        }
    } else {
        status = fail(QStringLiteral("unknown command %1").arg(command));
    }
    SetCurrentMacro(nullptr);
    UnbindProcessHooks();
    ClearAIEngines();
    return status;
}
