#pragma once

#include <QWidget>

#include <array>

class QLabel;

namespace spotra {

// The panels of the status bar, left to right.
enum class StatusPanel { Hint, Red, Green, Blue, Position };

// The window's five-panel status bar: the hint, the red, green and blue values and the position
// of the pixel under the pointer. It is laid out by hand in fixed pixels, so it is a plain widget
// rather than a QStatusBar; assistive technology is told it is a status bar all the same.
// The colour panels are 50 pixels wide and grow only where a value needs more (a 16-bit sample);
// the position panel is 100 pixels wide; the hint panel takes the rest of the bar's own width,
// whatever made the bar wider or narrower (the window, a dock beside it).
class StatusBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int PanelCount = 5;
    static constexpr int Height = 19;
    static constexpr int ColourPanelWidth = 50;
    static constexpr int PositionPanelWidth = 100;

    explicit StatusBar(QWidget *parent = nullptr);

    QString text(StatusPanel panel) const;
    // Shows the text in the panel; a colour panel too narrow for it grows to fit it.
    void setText(StatusPanel panel, const QString &text);
    int panelWidth(StatusPanel panel) const;
    // A colour panel is made wide enough for this text, the widest it is going to show (the
    // largest value of the picture's samples), so that it keeps its width as values change; an
    // empty text gives it back its 50 pixels.
    void fitColourPanel(StatusPanel panel, const QString &widest);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void layoutPanels();
    // The width a panel needs to show this text whole.
    int widthFor(const QString &text) const;
    // Recomputes a colour panel's width from its widest text and its text now.
    void fitColourWidth(StatusPanel panel);
    QLabel *panel(StatusPanel p) const { return m_panels[size_t(p)]; }

    std::array<QLabel *, PanelCount> m_panels{};
    // The colour panels' widths, and the widest texts they were made for.
    std::array<int, PanelCount> m_widths{};
    std::array<QString, PanelCount> m_widest;
    // What a panel adds to the width of its text; -1 until measured for the font.
    mutable int m_margins = -1;
};

} // namespace spotra
