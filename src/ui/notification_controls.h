#pragma once

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QString>
#include <cstdint>
#include <string>

namespace ledgerix {

// A label that sizes itself to its caption whenever the caption is set.
class AutoSizeLabel : public QLabel {
  public:
    AutoSizeLabel(const std::string& caption, QWidget* parent);
    void SetCaption(const std::string& caption);
    std::string Caption() const;
};

// A panel with a raised bevel (`lineWidth` pixels wide) and its caption drawn centred.
// Aligned to its parent, it fills the parent's client area inside the parent's inner border
// and keeps filling it.
class BevelPanel : public QFrame {
  public:
    BevelPanel(QWidget* parent, int parentInnerBorder, int lineWidth = 1);
    void SetCaption(const std::string& caption);
    std::string Caption() const;
    void FillParent();
    bool FillsParent() const { return fillsParent_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FollowParent();
    QString caption_;
    int parentInnerBorder_;
    bool fillsParent_ = false;
};

// A bar over 0 to 100 on which a position outside the range shows as the nearest end.
class BudgetBar : public QProgressBar {
  public:
    explicit BudgetBar(QWidget* parent);
    void SetPosition(std::int64_t position);
};

}  // namespace ledgerix
