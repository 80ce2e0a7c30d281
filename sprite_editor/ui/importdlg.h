#pragma once

#include "sprite_editor/core/dialogs.h"
#include "sprite_editor/core/importsettings.h"

#include <QDialog>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace spritemason {

// The arrows of a spin/edit pair: a value within a range that the arrows (or
// the Up and Down keys in the buddy edit) step by one. Stepping reports the
// new value; setting it does not. The dialog writes the value into the edit.
class CSpinArrows : public QWidget {
    Q_OBJECT
public:
    explicit CSpinArrows(QWidget *parent = nullptr);
    void setBuddy(QLineEdit *buddy);
    void setRange(SpinRange range);
    SpinRange range() const { return m_range; }
    void setValue(int value);
    int value() const { return m_value; }
    QToolButton *upArrow() const { return m_up; }
    QToolButton *downArrow() const { return m_down; }
    // One step up (+1) or down (-1); reports spun() when the value moved.
    void stepBy(int steps);

signals:
    void spun(int value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QToolButton *m_up = nullptr;
    QToolButton *m_down = nullptr;
    QLineEdit *m_buddy = nullptr;
    SpinRange m_range;
    int m_value = 0;
};

// The preview of the import settings dialog: the picture cut or scaled to the
// area and reduced in colours, rendered when it is painted after a change
// (or when asked with ensureRendered), centred when smaller than the control
// and panned by dragging with any button when larger. Without a picture it
// shows "No Image selected".
class CImportPreview : public QWidget {
    Q_OBJECT
public:
    // Renders with the state's settings and count; the state outlives it.
    CImportPreview(const mason::Image &picture, const ImportSettingsState &state, QWidget *parent = nullptr);

    // Re-render: the next paint renders again.
    void invalidate();
    // Renders now when the last rendering is out of date; false without a
    // picture.
    bool ensureRendered();
    bool isRendered() const { return m_rendered; }
    const ImportRendering &rendering() const { return m_rendering; }
    const mason::Image &picture() const { return m_picture; }
    QPoint pan() const { return m_pan; }
    void resetPan();

signals:
    // A rendering was made; the dialog updates its labels and ranges.
    void rendered(const ImportRendering &rendering);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    mason::Image m_picture;
    const ImportSettingsState &m_state;
    ImportRendering m_rendering;
    // The rendering's preview as the control draws it.
    QImage m_shown;
    bool m_rendered = false;
    QPoint m_pan;
    QPoint m_anchor;
};

// The import settings dialog: the area and picture sizes, the live preview,
// the palette use (start index, colours to use), the import mode (crop,
// scale, keep aspect ratio) and the crop offsets. Each control forwards its
// events to ImportSettingsState and shows the values it holds; Import leaves
// the chosen settings in answer(), Cancel leaves nothing.
class CImportSettingsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CImportSettingsDlg(const ImportDialogRequest &request, QWidget *parent = nullptr);

    const ImportSettingsState &state() const { return m_state; }
    // What Import chose; nothing before Import and after Cancel.
    const std::optional<ImportSettings> &answer() const { return m_answer; }

    QLabel *areaSizeLabel() const { return m_areaLabel; }
    QLabel *imageSizeLabel() const { return m_imageSizeLabel; }
    QLabel *imageColoursLabel() const { return m_imageColoursLabel; }
    CImportPreview *preview() const { return m_preview; }
    QRadioButton *cropButton() const { return m_crop; }
    QRadioButton *scaleButton() const { return m_scale; }
    QCheckBox *keepAspectBox() const { return m_keepAspect; }
    QLineEdit *startEdit() const { return m_startEdit; }
    CSpinArrows *startSpin() const { return m_startSpin; }
    QLineEdit *coloursEdit() const { return m_coloursEdit; }
    CSpinArrows *coloursSpin() const { return m_coloursSpin; }
    QLineEdit *xEdit() const { return m_xEdit; }
    CSpinArrows *xSpin() const { return m_xSpin; }
    QLineEdit *yEdit() const { return m_yEdit; }
    CSpinArrows *ySpin() const { return m_ySpin; }

public slots:
    void Crop();
    void Scale();
    void Import();

private:
    void buildControls();
    // Applies a handler's result: renders again when asked, then shows the
    // state's values in every control.
    void handled(bool renderAgain);
    void showState();
    void afterRendering(const ImportRendering &rendering);

    ImportSettingsState m_state;
    std::optional<ImportSettings> m_answer;

    QLabel *m_areaLabel = nullptr;
    QLabel *m_imageSizeLabel = nullptr;
    QLabel *m_imageColoursLabel = nullptr;
    CImportPreview *m_preview = nullptr;
    QRadioButton *m_crop = nullptr;
    QRadioButton *m_scale = nullptr;
    QCheckBox *m_keepAspect = nullptr;
    QLineEdit *m_startEdit = nullptr;
    CSpinArrows *m_startSpin = nullptr;
    QLineEdit *m_coloursEdit = nullptr;
    CSpinArrows *m_coloursSpin = nullptr;
    QLineEdit *m_xEdit = nullptr;
    CSpinArrows *m_xSpin = nullptr;
    QLineEdit *m_yEdit = nullptr;
    CSpinArrows *m_ySpin = nullptr;
};

} // namespace spritemason
