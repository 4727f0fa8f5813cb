#pragma once

#include <QWidget>

class QLabel;

namespace spotra {

// The panels of the status bar, left to right.
enum class StatusPanel { Hint, Red, Green, Blue, Position };

// The window's five-panel status bar: the hint, the red, green and blue values and the position
// of the pixel under the pointer. It is laid out by hand in fixed pixels, so it is a plain widget
// rather than a QStatusBar; assistive technology is told it is a status bar all the same.
class StatusBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int PanelCount = 5;
    static constexpr int Height = 19;

    explicit StatusBar(QWidget *parent = nullptr);

    QString text(StatusPanel panel) const;
    void setText(StatusPanel panel, const QString &text);
    int panelWidth(StatusPanel panel) const;
    // Width of the hint panel; the three colour panels keep 50 each and the position panel takes the rest.
    void setHintWidth(int width);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutPanels();
    QLabel *panel(StatusPanel p) const { return m_panels[int(p)]; }

    QLabel *m_panels[PanelCount];
    int m_hintWidth = 384;
};

} // namespace spotra
