// SPDX-License-Identifier: GPL-3.0-or-later
// The AI settings panel of the AI editors: the model of one engine and the three generic request settings
// (length, accuracy, variation) as one AITextPreset. The editor that owns the panel binds it to an engine once
// (PrepareDialog) and reads or writes its values through Preset(); the panel never touches an action.
//
// Up to 12 models are offered in a drop-down list (ModelCombo), more in a filter box (ModelEdit) whose typed
// text keeps only the names that contain it, ignoring case; Escape brings the whole list back. A model id the
// engine does not list (removed, engine not set up, list not loaded) is kept as an extra entry showing its
// id, so that saving the action again writes it back unless the user picks another.
//
// Shown as a modal tool window beside its editor (ShowBeside). Main thread only; owned by its editor.
#pragma once

#include "ai/AIPresets.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

namespace qv {

class IAIModelSelection;

class TOAISettingsWnd : public QDialog
{
    Q_OBJECT

public:
    /// The number of models up to which the drop-down list is used.
    static constexpr int DropDownCount = 12;

    /// Built hidden with the sliders on 100, 70 and 50 and no engine.
    explicit TOAISettingsWnd(QWidget* owner);
    ~TOAISettingsWnd() override;

    /// Binds the panel to AEngine (may be null: no models) and lists its models; in image mode only the
    /// models the engine's vision test accepts. TrackBarSteps > 0 makes the sliders move in such steps.
    void PrepareDialog(std::shared_ptr<IAIModelSelection> AEngine, bool AImageMode, int TrackBarSteps);

    /// The settings shown: empty description and instruction, the selected model's id (empty with none), the
    /// three slider values (also those of hidden sliders).
    [[nodiscard]] AITextPreset Preset() const;
    /// Shows a preset: a length below 1 as 100; the model with exactly that id, the first model for an empty
    /// id, an extra entry for an id the list does not hold.
    void SetPreset(const AITextPreset& Value);

    /// Shows and hides the controls for the model list and the selected model's settings, and fits the
    /// panel's height to what shows.
    void UpdateUI();

    /// Places the panel to the right of Editor, its top at Editor's top plus Top but inside Editor's height,
    /// as a tool window with only a close box; Modal: runs it until closed, else only shows it.
    void ShowBeside(QWidget& Editor, int Top, bool Modal = true);

    // ---- handlers ----
    void ResetBtnClick();
    void HelpBtnClick();
    void ModelComboChange();
    void ModelEditChange();
    /// The typed text of ModelEdit became the filter.
    void ModelEditTyping();

    // ---- state, for the editors and tests ----
    [[nodiscard]] const QStringList& ModelIds() const { return MODEL_IDS; }
    [[nodiscard]] const QStringList& SupportedOptions() const { return SupOpts; }
    [[nodiscard]] const QString& Filter() const { return ModelFilter; }
    [[nodiscard]] QLabel* ModelLbl() const { return m_modelLbl; }
    [[nodiscard]] QComboBox* ModelCombo() const { return m_modelCombo; }
    [[nodiscard]] QComboBox* ModelEdit() const { return m_modelEdit; }
    [[nodiscard]] QWidget* VarPanel() const { return m_varPanel; }
    [[nodiscard]] QWidget* AccPanel() const { return m_accPanel; }
    [[nodiscard]] QWidget* LengthPanel() const { return m_lengthPanel; }
    [[nodiscard]] QSlider* VarEdit() const { return m_varEdit; }
    [[nodiscard]] QSlider* AccEdit() const { return m_accEdit; }
    [[nodiscard]] QSlider* LengthEdit() const { return m_lengthEdit; }
    [[nodiscard]] QPushButton* ResetBtn() const { return m_resetBtn; }
    [[nodiscard]] QToolButton* HelpBtn() const { return m_helpBtn; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillModelLists();
    /// The filter box's items: the names that contain ModelFilter (all with an empty one), each with its
    /// index in MODEL_NAMES.
    void FillFilterItems();
    /// The id of the selected item of the filter box; empty with none.
    [[nodiscard]] QString FilterBoxModel() const;
    void SelectModel(const QString& Id);
    void SetSupportedOptions(const QString& Id);
    /// Drops an extra entry left by an earlier SetPreset.
    void DropExtraModel();
    [[nodiscard]] bool UsesFilterBox() const { return MODEL_NAMES.size() > DropDownCount; }

    bool fImageMode = false;
    std::shared_ptr<IAIModelSelection> DefEngine;
    QStringList MODEL_IDS;
    QStringList MODEL_NAMES;
    QStringList SupOpts;
    QString ModelFilter;
    QString m_helpURL;
    int m_steps = 0;
    /// MODEL_IDS holds an extra last entry for a stored id the engine does not list.
    bool m_hasExtra = false;
    /// The editor itself changes the boxes: their change handlers stay quiet.
    bool m_filling = false;

    QLabel* m_modelLbl;
    QComboBox* m_modelCombo;
    QComboBox* m_modelEdit;
    QToolButton* m_helpBtn;
    QPushButton* m_resetBtn;
    QWidget* m_flowLayout;
    QWidget* m_varPanel;
    QWidget* m_accPanel;
    QWidget* m_lengthPanel;
    QSlider* m_varEdit;
    QSlider* m_accEdit;
    QSlider* m_lengthEdit;
};

} // namespace qv
