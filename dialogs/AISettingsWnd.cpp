// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/AISettingsWnd.h"

#include "ai/AIEngine.h"
#include "dialogs/EditorContext.h"
#include "dialogs/EditorIcons.h"
#include "model/DesktopUtils.h"
#include "model/StrParse.h"
#include "model/Translate.h"
#include "model/i18n/ui/FormTranslator.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

// Shows the models of one engine and up to three sliders, and turns them into an AITextPreset and
// back. PrepareDialog fills MODEL_IDS and MODEL_NAMES, which run in parallel, and a choice in
// either model box goes through SetSupportedOptions to UpdateUI, which hides the sliders the model
// does not offer. While the code refills or moves the boxes itself, m_filling keeps their change
// handlers quiet. SetPreset belongs after PrepareDialog, because binding an engine rebuilds both
// lists and so discards an extra entry for an unlisted id.
constexpr int kTextModel = 1611;
constexpr int kTextReset = 1622;
constexpr int kLengthDefault = 100;
constexpr int kAccuracyDefault = 70;
constexpr int kVariationDefault = 50;
/// The filter box's items carry the index of their model in the unfiltered list.
constexpr int kIndexRole = Qt::UserRole;

// Sets the text at once and leaves the text id on the label as its tag, so that the caption can be
// looked up again when the language changes.
QLabel* taggedLabel(const char* name, int textId)
{
    auto* label = new QLabel(UiText(textId));
    label->setObjectName(QLatin1String(name));
    SetTag(label, textId);
    return label;
}

/// One slider with its caption and end labels: [caption] over [slider] over [minimum end ... maximum end].
QWidget* sliderPanel(const char* name, QSlider*& slider, const char* sliderName,
                     std::initializer_list<std::pair<const char*, int>> labels)
{
    auto* panel = new QWidget;
    panel->setObjectName(QLatin1String(name));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->setSpacing(2);
    // The list is read in a fixed order without a size check: caption, minimum end, maximum end. A
    // caller has to pass three entries.
    const auto* it = labels.begin();
    layout->addWidget(taggedLabel(it->first, it->second));
    // The new slider is handed back through the reference, so the caller's member is valid only
    // after this call.
    slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(QLatin1String(sliderName));
    slider->setRange(0, 100);
    layout->addWidget(slider);
    auto* ends = new QHBoxLayout;
    ++it;
    ends->addWidget(taggedLabel(it->first, it->second));
    ends->addStretch(1);
    ++it;
    QLabel* maxEnd = taggedLabel(it->first, it->second);
    maxEnd->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ends->addWidget(maxEnd);
    layout->addLayout(ends);
    return panel;
}

QStringList splitList(const QString& text)
{
    TSplitResult parts;
    SplitAtString(text, parts, QStringLiteral(","));
    return parts;
}


} // namespace

TOAISettingsWnd::TOAISettingsWnd(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("OAISettingsWnd"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 8);
    outer->setSpacing(12);
    // The window follows the layout's size hint, so it shrinks and grows as UpdateUI hides and
    // shows panels, and the user cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    auto* modelRow = new QHBoxLayout;
    modelRow->setSpacing(4);
    // The provider's name is data, not UI text: its label keeps its text through translation.
    auto* provider = new QLabel;
    provider->setObjectName(QStringLiteral("ProviderLbl"));
    SetTag(provider, -1);
    m_modelLbl = taggedLabel("ModelLbl", kTextModel);
    m_modelLbl->setBuddy(provider);
    modelRow->addWidget(provider);
    modelRow->addWidget(m_modelLbl);
    m_modelCombo = new QComboBox;
    m_modelCombo->setObjectName(QStringLiteral("ModelCombo"));
    m_modelCombo->setMaxVisibleItems(DropDownCount);
    m_modelCombo->setMinimumWidth(200);
    m_modelEdit = new QComboBox;
    m_modelEdit->setObjectName(QStringLiteral("ModelEdit"));
    m_modelEdit->setEditable(true);
    m_modelEdit->setInsertPolicy(QComboBox::NoInsert);
    m_modelEdit->setMaxVisibleItems(DropDownCount);
    m_modelEdit->setMinimumWidth(200);
    // An editable combo box brings its own completer, which would finish the typed text inline and
    // get in the way of the filter in ModelEditTyping.
    m_modelEdit->setCompleter(nullptr);
    // Both the box and its inner line edit are watched, since a key press can reach either one;
    // eventFilter accepts both as source.
    m_modelEdit->installEventFilter(this);
    m_modelEdit->lineEdit()->installEventFilter(this);
    m_helpBtn = new QToolButton;
    m_helpBtn->setObjectName(QStringLiteral("HelpBtn"));
    m_helpBtn->setIcon(EditorResourceIcon(QStringLiteral("RIBBON_ICON_16"), 16));
    m_helpBtn->setAutoRaise(true);
    modelRow->addWidget(m_modelCombo, 1);
    modelRow->addWidget(m_modelEdit, 1);
    modelRow->addWidget(m_helpBtn);
    outer->addLayout(modelRow);

    m_flowLayout = new QWidget;
    m_flowLayout->setObjectName(QStringLiteral("FlowLayout"));
    auto* flow = new QVBoxLayout(m_flowLayout);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setSpacing(0);
    m_varPanel = sliderPanel("VarPanel", m_varEdit, "VarEdit", {{"TempLbl", 1612}, {"VarLbl1", 1613}, {"VarLbl2", 1614}});
    m_accPanel = sliderPanel("AccPanel", m_accEdit, "AccEdit", {{"TopLbl", 1615}, {"AccLbl1", 1616}, {"AccLbl2", 1617}});
    m_lengthPanel = sliderPanel("LengthPanel", m_lengthEdit, "LengthEdit",
                                {{"Label1", 1618}, {"LengthLbl1", 1619}, {"LengthLbl2", 1620}});
    for (QWidget* panel : {m_varPanel, m_accPanel, m_lengthPanel})
        flow->addWidget(panel);
    m_flowLayout->setMinimumWidth(300);
    outer->addWidget(m_flowLayout);

    m_resetBtn = new QPushButton(UiText(kTextReset));
    m_resetBtn->setObjectName(QStringLiteral("ResetBtn"));
    SetTag(m_resetBtn, kTextReset);
    m_resetBtn->setAutoDefault(false);
    auto* resetRow = new QHBoxLayout;
    resetRow->addWidget(m_resetBtn);
    resetRow->addStretch(1);
    outer->addLayout(resetRow);

    for (QSlider* slider : {m_varEdit, m_accEdit, m_lengthEdit})
        connect(slider, &QSlider::valueChanged, this, [this, slider](int value) {
            // Rounds to the nearest step. With steps of 50, 20 gives (20 + 25) / 50 * 50 = 0 and
            // 30 gives 50. The inner setValue enters this handler again, where the value already
            // fits and the chain ends. The clamp holds the result at 100 when the step does not
            // divide 100.
            if (m_steps > 0) {
                const int snapped = std::clamp((value + m_steps / 2) / m_steps * m_steps, 0, 100);
                if (snapped != value)
                    slider->setValue(snapped);
            }
        });
    connect(m_resetBtn, &QPushButton::clicked, this, &TOAISettingsWnd::ResetBtnClick);
    connect(m_helpBtn, &QToolButton::clicked, this, &TOAISettingsWnd::HelpBtnClick);
    connect(m_modelCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            ModelComboChange();
    });
    connect(m_modelEdit, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            ModelEditChange();
    });
    // textEdited reports only what the user types, not setText, so ModelEditTyping can put the
    // text back without calling itself.
    connect(m_modelEdit->lineEdit(), &QLineEdit::textEdited, this, &TOAISettingsWnd::ModelEditTyping);

    m_helpBtn->hide();
    // Has to come after all widgets exist: the reset ends in UpdateUI, which touches the boxes,
    // the slider panels and the buttons.
    ResetBtnClick();
    UpdateUI();
}

TOAISettingsWnd::~TOAISettingsWnd() = default;

// Can be called again with another engine: the lists, the extra entry flag, the help address and
// the slider steps are all set anew. With a null engine the lists stay empty and the help button
// is hidden.
void TOAISettingsWnd::PrepareDialog(std::shared_ptr<IAIModelSelection> AEngine, bool AImageMode, int TrackBarSteps)
{
    DefEngine = std::move(AEngine);
    MODEL_IDS.clear();
    MODEL_NAMES.clear();
    // The lists are rebuilt from the engine alone, so no extra entry is left. A flag still set
    // would make DropExtraModel remove a real model.
    m_hasExtra = false;
    const std::shared_ptr<TAIEngine> engine = EngineOf(DefEngine);
    if (DefEngine) {
        MODEL_IDS = splitList(DefEngine->SupportedModelIDs());
        MODEL_NAMES = splitList(DefEngine->SupportedModelNames());
    }
    // The two lists go together: a name missing at the end shows its id.
    while (MODEL_NAMES.size() < MODEL_IDS.size())
        MODEL_NAMES.append(MODEL_IDS.at(MODEL_NAMES.size()));
    // Surplus names are cut off. With three ids and one name, the loop above adds the second and
    // third id as names; with three ids and five names, the last two go here.
    MODEL_NAMES.resize(MODEL_IDS.size());
    if (auto* provider = findChild<QLabel*>(QStringLiteral("ProviderLbl")))
        provider->setText(engine ? engine->EngineProviderName() : QString());
    m_helpURL = engine ? engine->EngineProviderHelpURL() : QString();
    m_helpBtn->setVisible(!m_helpURL.isEmpty());
    m_steps = std::max(TrackBarSteps, 0);
    for (QSlider* slider : {m_varEdit, m_accEdit, m_lengthEdit}) {
        // Without steps the sliders move by 1 with the arrow keys and by 10 with the page keys;
        // otherwise both use the step, so that a key press lands on a permitted value.
        slider->setSingleStep(m_steps > 0 ? m_steps : 1);
        slider->setPageStep(m_steps > 0 ? m_steps : 10);
        slider->setTickInterval(m_steps);
        slider->setTickPosition(m_steps > 0 ? QSlider::TicksBelow : QSlider::NoTicks);
    }
    fImageMode = AImageMode;
    // An engine without the text and image interface gives a null pointer here, and its list then
    // stays unfiltered even in image mode. The loop runs from the end so that a removal does not
    // shift the entries still to be tested.
    if (fImageMode)
        if (const std::shared_ptr<IAIEngineTextImage> vision = EngineAs<IAIEngineTextImage>(engine))
            for (qsizetype i = MODEL_IDS.size() - 1; i >= 0; --i)
                if (!vision->SupportsVision(MODEL_IDS.at(i))) {
                    MODEL_IDS.removeAt(i);
                    MODEL_NAMES.removeAt(i);
                }
    FillModelLists();
}

// Refills both boxes from the lists and keeps the model chosen in m_modelCombo, found again by
// name. If that name is gone, the first model is selected.
void TOAISettingsWnd::FillModelLists()
{
    const QString remembered = m_modelCombo->currentText();
    m_filling = true;
    m_modelCombo->clear();
    m_modelCombo->addItems(MODEL_NAMES);
    // With an empty filter the filter box holds every name in list order, so the one position
    // found below is right for both boxes.
    ModelFilter.clear();
    FillFilterItems();
    if (!MODEL_NAMES.isEmpty()) {
        const int at = std::max(int(MODEL_NAMES.indexOf(remembered)), 0);
        m_modelCombo->setCurrentIndex(at);
        m_modelEdit->setCurrentIndex(at);
    }
    m_filling = false;
    // The handlers were silenced during the refill, so they are called by hand. With an empty list
    // ModelEditChange returns at once, and ModelComboChange is what clears the options and updates
    // the panel.
    ModelEditChange();
    if (MODEL_NAMES.isEmpty() || !UsesFilterBox())
        ModelComboChange();
}

// Clearing and adding items changes the current index, so callers set m_filling first. If the
// filter leaves only the names at 3 and 7, items 0 and 1 carry 3 and 7 as data, and the id is
// looked up through that data, not through the item's position.
void TOAISettingsWnd::FillFilterItems()
{
    m_modelEdit->clear();
    for (qsizetype i = 0; i < MODEL_NAMES.size(); ++i)
        if (ModelFilter.isEmpty() || PosIgnoreCase(ModelFilter, MODEL_NAMES.at(i)) > 0)
            m_modelEdit->addItem(MODEL_NAMES.at(i), int(i));
}

QString TOAISettingsWnd::FilterBoxModel() const
{
    const int item = m_modelEdit->currentIndex();
    if (item < 0)
        return {};
    const int index = m_modelEdit->itemData(item, kIndexRole).toInt();
    return index >= 0 && index < MODEL_IDS.size() ? MODEL_IDS.at(index) : QString();
}

// Asks the engine for the settings of this model and stores them as separate words for UpdateUI.
// Without an engine no option is offered, which hides all three sliders.
void TOAISettingsWnd::SetSupportedOptions(const QString& Id)
{
    SupOpts.clear();
    if (DefEngine) {
        TSplitResult parts;
        SplitAtString(DefEngine->SupportedSettings(Id), parts, QStringLiteral(","));
        SupOpts = parts;
    }
    UpdateUI();
}

void TOAISettingsWnd::ModelComboChange()
{
    const int index = m_modelCombo->currentIndex();
    SetSupportedOptions(index >= 0 && index < MODEL_IDS.size() ? MODEL_IDS.at(index) : QString());
}

void TOAISettingsWnd::ModelEditChange()
{
    // No item is selected while a filter is being typed. The options of the last model stay in
    // force until a new one is picked.
    if (m_modelEdit->currentIndex() < 0)
        return;
    SetSupportedOptions(FilterBoxModel());
}

void TOAISettingsWnd::ModelEditTyping()
{
    const QString text = m_modelEdit->lineEdit()->text();
    // An unchanged filter needs no refill. Empty text is let through, so deleting the last
    // character lists all the names again.
    if (text == ModelFilter && !text.isEmpty())
        return;
    ModelFilter = text;
    // Refilling the box and clearing its selection overwrite the line edit, so the text and caret
    // are saved here and put back at the end.
    const int caret = m_modelEdit->lineEdit()->cursorPosition();
    m_filling = true;
    FillFilterItems();
    // Adding to an empty combo box selects its first item. Without this line each typed letter
    // would choose a model the user did not pick.
    m_modelEdit->setCurrentIndex(-1);
    m_filling = false;
    if (m_modelEdit->isVisible() && m_modelEdit->count() > 0)
        m_modelEdit->showPopup();
    m_modelEdit->lineEdit()->setText(text);
    m_modelEdit->lineEdit()->setCursorPosition(caret);
}

bool TOAISettingsWnd::eventFilter(QObject* watched, QEvent* event)
{
    // Escape with a filter brings the whole list back instead of closing the panel.
    if ((watched == m_modelEdit || watched == m_modelEdit->lineEdit()) && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !ModelFilter.isEmpty()) {
        // Read before the refill, since the item numbers change with the filter. With nothing
        // selected, FillModelLists goes back to the model m_modelCombo still holds.
        const QString selected = FilterBoxModel();
        ModelFilter.clear();
        FillModelLists();
        if (!selected.isEmpty())
            SelectModel(selected);
        // The key counts as handled, so QDialog does not see this Escape. With an empty filter it
        // passes on and closes the panel as usual.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TOAISettingsWnd::UpdateUI()
{
    const qsizetype n = MODEL_NAMES.size();
    // A single model leaves nothing to choose, so the captions are hidden. The boxes go by the
    // count alone: 12 names use the list, 13 the filter box.
    const bool modelShown = n > 1;
    m_modelLbl->setVisible(modelShown);
    if (auto* provider = findChild<QLabel*>(QStringLiteral("ProviderLbl")))
        provider->setVisible(modelShown);
    m_modelCombo->setVisible(n <= DropDownCount);
    m_modelEdit->setVisible(n > DropDownCount);
    const auto offers = [this](const char* name) { return SupOpts.contains(QLatin1String(name), Qt::CaseInsensitive); };
    m_varPanel->setVisible(offers("Variation"));
    m_accPanel->setVisible(offers("Accuracy"));
    m_lengthPanel->setVisible(offers("Length"));
    // isHidden tells whether a panel was hidden explicitly. isVisible would be false for all of
    // them as long as the window itself is not shown, and the group would then stay hidden on
    // first display.
    m_flowLayout->setVisible(!m_varPanel->isHidden() || !m_accPanel->isHidden() || !m_lengthPanel->isHidden());
    m_resetBtn->setVisible(modelShown || !m_flowLayout->isHidden());
    // The layout has to take in the new visibility before adjustSize reads its size hint.
    if (QLayout* l = layout())
        l->activate();
    adjustSize();
    // Lets the new size take effect on screen at once. Pending events run inside this call, so
    // other handlers can be entered before UpdateUI returns.
    if (isVisible())
        QCoreApplication::processEvents();
}

void TOAISettingsWnd::ResetBtnClick()
{
    // The values pass through the snapping handler: with steps of 50, the accuracy default of 70
    // becomes (70 + 25) / 50 * 50 = 50.
    m_lengthEdit->setValue(kLengthDefault);
    m_accEdit->setValue(kAccuracyDefault);
    m_varEdit->setValue(kVariationDefault);
    if (m_modelCombo->count() > 0) {
        m_filling = true;
        m_modelCombo->setCurrentIndex(0);
        m_filling = false;
    }
    // Called directly because the index change was silenced, and because no signal comes at all
    // when the first model was already selected.
    ModelComboChange();
}

void TOAISettingsWnd::HelpBtnClick()
{
    if (m_helpURL.isEmpty())
        return;
    // Without platform services or a workspace the click does nothing.
    if (platform::PlatformServices* services = EditorContext().Platform; services && services->workspace)
        OpenURL(*services->workspace, m_helpURL);
}

void TOAISettingsWnd::DropExtraModel()
{
    if (!m_hasExtra)
        return;
    m_hasExtra = false;
    // SetPreset appends the extra entry to both lists, so it is the last one in each.
    MODEL_IDS.removeLast();
    MODEL_NAMES.removeLast();
    // With no current item FillModelLists remembers an empty name and does not search for the
    // dropped one.
    m_modelCombo->setCurrentIndex(-1);
    FillModelLists();
}

// Selects by exact id in both boxes. An empty or unknown id falls back to the first model, so
// SetPreset adds an unlisted id to the lists before it calls this.
void TOAISettingsWnd::SelectModel(const QString& Id)
{
    m_filling = true;
    const int at = Id.isEmpty() ? 0 : std::max(int(MODEL_IDS.indexOf(Id)), 0);
    if (m_modelCombo->count() > 0)
        m_modelCombo->setCurrentIndex(at);
    // The index counts in the full list, so the filter box must show all names before the index is
    // used on it.
    ModelFilter.clear();
    FillFilterItems();
    if (m_modelEdit->count() > 0)
        m_modelEdit->setCurrentIndex(at);
    m_filling = false;
    ModelComboChange();
}

void TOAISettingsWnd::SetPreset(const AITextPreset& Value)
{
    // The sliders hold 0 to 100 and snap when steps are set: a stored accuracy of 80 with steps of
    // 50 shows as 100.
    m_lengthEdit->setValue(Value.Len < 1 ? kLengthDefault : Value.Len);
    m_accEdit->setValue(Value.Accuracy);
    m_varEdit->setValue(Value.Variation);
    // Comes before the search, so that the id is compared with the engine's own models only and
    // extra entries do not pile up from one preset to the next.
    DropExtraModel();
    if (!Value.Model.isEmpty() && !MODEL_IDS.contains(Value.Model)) {
        // Kept as it is stored: the engine may list it again once it is set up or reachable.
        MODEL_IDS.append(Value.Model);
        MODEL_NAMES.append(Value.Model);
        m_hasExtra = true;
        // The extra entry can raise the count from 12 to 13, in which case the panel changes from
        // the list to the filter box.
        FillModelLists();
    }
    SelectModel(Value.Model);
}

AITextPreset TOAISettingsWnd::Preset() const
{
    AITextPreset out;
    out.SetDefaults();
    if (UsesFilterBox()) {
        int item = m_modelEdit->currentIndex();
        if (item < 0)
            item = m_modelEdit->findText(m_modelEdit->currentText(), Qt::MatchExactly);
        // A full name typed without picking it from the list still counts as chosen if it matches
        // an item exactly. Otherwise the model stays as SetDefaults left it.
        if (item >= 0) {
            const int index = m_modelEdit->itemData(item, kIndexRole).toInt();
            out.Model = index >= 0 && index < MODEL_IDS.size() ? MODEL_IDS.at(index) : QString();
        }
    } else {
        const int index = m_modelCombo->currentIndex();
        out.Model = index >= 0 && index < MODEL_IDS.size() ? MODEL_IDS.at(index) : QString();
    }
    out.Len = m_lengthEdit->value();
    out.Accuracy = m_accEdit->value();
    out.Variation = m_varEdit->value();
    return out;
}

void TOAISettingsWnd::ShowBeside(QWidget& Editor, int Top, bool Modal)
{
    // Changing the flags hides a window that is already shown, so it has to be shown again below.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Fits the panel to its content first, because the position depends on its height.
    UpdateUI();
    const QRect editor = Editor.frameGeometry();
    const int height = frameGeometry().height();
    // QRect's bottom is the last row inside, hence the + 1. For an editor from 100 to 499 and Top
    // 300, a panel 200 high goes to min(400, 300) = 300. One 600 high would start at -100 and is
    // held at the editor's top, 100.
    const int y = std::max(std::min(editor.top() + Top, editor.bottom() + 1 - height), editor.top());
    move(editor.right() + 1, y);
    if (Modal)
        exec();
    else
        show();
}

} // namespace qv
