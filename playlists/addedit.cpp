/*
 * Builds the add/edit station dialog at fixed pixel positions and applies its texts when it is
 * built and again on every show. FormShow also moves the fields' left edge past the widest
 * caption. Confirming starts a logo download only when a logo address is given, then hands the
 * four fields to the store callback and accepts at once, without waiting for the download. Every
 * close goes through done(), which empties the fields, so each Add or Edit starts blank unless the
 * caller fills them in before showing.
 */
#include "addedit.h"

#include "files/paths.h"
#include "logo_cache.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

TAddEditForm* AddEditForm = nullptr;

namespace {

constexpr int kFieldsLeft = 96;
constexpr int kCaptionGap = 2;  // as the English captions have

// Names and places a widget; it is resized only when a width is given, so the labels keep their
// default size until FormShow calls adjustSize on them.
template <typename Widget>
Widget* placed(Widget* widget, const char* name, int left, int top, int width = 0, int height = 0) {
  widget->setObjectName(QLatin1String(name));
  widget->move(left, top);
  if (width > 0) {
    widget->resize(width, height);
  }
  return widget;
}

}  // namespace

TAddEditForm::TAddEditForm(QWidget* parent)
    : QDialog(parent),
      m_inform([this](const QString& text) {
        QMessageBox box(QMessageBox::Information, QString(), text, QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);  // the path holds the station's name
        box.exec();
      }),
      m_fetcher(new qv::playlists::LogoFetcher(this)) {
  setObjectName(QStringLiteral("AddEditForm"));
  setModal(true);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFixedSize(416, 150);

  // Created in tab order.
  lName = placed(new QLabel(this), "lName", 8, 19);
  eName = placed(new QLineEdit(this), "eName", kFieldsLeft, 16, 202, 23);
  lLink = placed(new QLabel(this), "lLink", 8, 48);
  eLink = placed(new QLineEdit(this), "eLink", kFieldsLeft, 45, 202, 23);
  lTag = placed(new QLabel(this), "lTag", 8, 77);
  eTag = placed(new QLineEdit(this), "eTag", kFieldsLeft, 74, 201, 23);
  lLogo = placed(new QLabel(this), "lLogo", 8, 106);
  eLogo = placed(new QLineEdit(this), "eLogo", kFieldsLeft, 103, 201, 23);
  bOk = placed(new QPushButton(this), "bOk", 319, 15, 89, 25);
  bcancel = placed(new QPushButton(this), "bcancel", 319, 102, 89, 25);
  bOk->setDefault(true);
  // Typed text is shown as text, never as markup.
  for (QLabel* label : {lName, lLink, lTag, lLogo}) {
    label->setTextFormat(Qt::PlainText);
  }
  FormShow();

  connect(bOk, &QPushButton::clicked, this, &TAddEditForm::bOkClick);
  connect(bcancel, &QPushButton::clicked, this, &QDialog::reject);
}

TAddEditForm::~TAddEditForm() = default;

void TAddEditForm::FormShow() {
  // The built-in English texts are built only when no texts are set; otherwise builtIn stays an
  // unused empty object.
  const qv::i18n::MainFormTexts builtIn = m_texts ? qv::i18n::MainFormTexts() : qv::i18n::builtInMainFormTexts();
  const qv::i18n::MainFormTexts& texts = m_texts ? *m_texts : builtIn;
  setWindowTitle(texts.l_addform);
  lName->setText(texts.l_addtitle);
  lLink->setText(texts.l_addlink);
  lTag->setText(texts.l_addtag);
  lLogo->setText(texts.l_addpic);
  bOk->setText(texts.l_addbtn);
  bcancel->setText(texts.l_cancel);
  int widest = 0;
  for (QLabel* label : {lName, lLink, lTag, lLogo}) {
    label->adjustSize();
    widest = std::max(widest, label->width());
  }
  // The fields start after the widest caption and keep their right edge, so that no language's
  // caption runs under them.
  const int fieldsLeft = std::max(kFieldsLeft, lName->x() + widest + kCaptionGap);
  for (QLineEdit* field : {eName, eLink, eTag, eLogo}) {
    const QRect place = field->geometry();
    field->setGeometry(fieldsLeft, place.y(), place.right() + 1 - fieldsLeft, place.height());
  }
}

void TAddEditForm::showEvent(QShowEvent* event) {
  // Reapplied on every show so that texts changed since the last show take effect.
  FormShow();
  eName->setFocus();
  QDialog::showEvent(event);
}

void TAddEditForm::bOkClick() {
  const QString logo = eLogo->text().trimmed();
  if (!logo.isEmpty()) {
    const QString covers = m_coversFolder.isEmpty() ? qv::paths::CoversFolder() : m_coversFolder;
    const QString path = qv::playlists::StationLogoFile(covers, eName->text(), logo);
    // The download can finish after the dialog is gone; the guard keeps the callback from calling
    // m_inform on a destroyed dialog.
    const QPointer<TAddEditForm> self(this);
    // Runs in the background; the error is reported only if it is not empty, and storing and
    // accepting below do not wait for it.
    m_fetcher->fetch(logo, path, [self, path](const QString& error) {
      if (self && !error.isEmpty()) {
        self->m_inform(QStringLiteral("Can't save logo image to local storage! ") + path + QStringLiteral("\n") +
                       error);
      }
    });
  }
  // Stored as typed: blanks around a name are the user's.
  if (m_store) {
    // The logo is passed untrimmed, although the download above used the trimmed text.
    m_store(editedIndex, {eName->text(), eLink->text(), eTag->text(), eLogo->text()});
  }
  accept();
}

void TAddEditForm::FormClose() {
  for (QLineEdit* edit : {eName, eLink, eTag, eLogo}) {
    edit->clear();
  }
}

// accept, reject and the close button all end here, so the fields are emptied whichever way the
// dialog closes.
void TAddEditForm::done(int result) {
  FormClose();
  QDialog::done(result);
}
