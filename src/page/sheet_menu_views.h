#pragma once
// The small views the sheet's menus show above their entries: the bar menu's count field ("Bars:"),
// and the panel that appends lines after the last one ("Lines:", Cancel and OK).

#include <QWidget>
#include <functional>

class QLineEdit;

namespace cv {

class CvStrings;

// A row of a dot, a label and a narrow digits-only field; every change hands on the count it reads.
class MenuCountField : public QWidget {
    Q_OBJECT
  public:
    MenuCountField(const QString& label, int initial, int maxDigits, int maxCount,
                   std::function<void(int)> onChanged, QWidget* parent = nullptr);
    QLineEdit* field() const { return field_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void selectAllLater();
    QLineEdit* field_;
};

// The bar menu's header: the count of bars the insert entries add.
QWidget* makeBarRmkCountHeader(const CvStrings& strings, int initial, std::function<void(int)> onChanged);

// The end-insert panel: its count field, the text, and Cancel and OK; Enter in the field confirms.
class EndInsertRmkPanel : public QWidget {
    Q_OBJECT
  public:
    EndInsertRmkPanel(const CvStrings& strings, int initial, std::function<void(int)> onCountChanged,
                      std::function<void()> onConfirm, std::function<void()> onCancel,
                      QWidget* parent = nullptr);
    QLineEdit* field() const { return count_->field(); }

  private:
    MenuCountField* count_;
};

// A flat button of the panel: primary ones are filled with the accent colour.
class RmkDialogButton : public QWidget {
    Q_OBJECT
  public:
    RmkDialogButton(const QString& label, bool primary, std::function<void()> onTap,
                    QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

  private:
    QString label_;
    bool primary_;
    bool hovered_ = false;
    std::function<void()> onTap_;
};

} // namespace cv
