/*
 * Builds the main window and ties its buttons to the data folder: opening it, deleting its lock
 * files, and packing and sending a copy. The constructor makes the controls and network clients,
 * then FormCreate wires the network and enables buttons depending on whether the folder exists. A
 * send packs inside the click handler and then passes the archive to the upload job. Uploading is
 * true from the click until the job ends, and closing is refused meanwhile.
 */
#include "app/main_window.h"

#include <QCloseEvent>

#include "packing/archive_names.h"
#include "packing/data_folder_packing.h"
#include "platform/desktop_opener.h"
#include "platform/file_system.h"
#include "platform/ui_services.h"
#include "service/cert_guard.h"
#include "service/secret_vault.h"

namespace app {
namespace {

constexpr char kFolderMissing[] = "Sökvägen saknas på den här datorn";
constexpr char kWaitForTransfer[] = "Vänta tills överföringen till Kvarnlund är klar.";

platform::QtButton* PlaceButton(QWidget* window, const char* caption, int left, int top) {
  auto* button = new platform::QtButton(caption, window);
  button->setGeometry(left, top, 537, 22);
  return button;
}

}  // namespace

std::string DataFolderPath(const std::string& home) {
  // Trailing slashes go first, so "/home/a/" and "/home/a" give the same path, and a home of "/"
  // or an empty one puts the folder directly under the root.
  std::string path = home;
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path + "/" + kDataFolderInHome;
}

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("TripbookFolder"));
  setFixedSize(kClientWidth, kClientHeight);
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

  Button1 = PlaceButton(this, "Öppna datamappen där körjournaldata lagras till Tripbook-programmet",
                        8, 16);
  Label1 = new QLabel(QStringLiteral("Label1"), this);
  Label1->setGeometry(9, 152, 537, 17);
  Label1->setTextFormat(Qt::PlainText);
  Label1->setWordWrap(false);
  Button2 = PlaceButton(this, "Radera .Lock filer från datamappen", 8, 48);
  Button3 = PlaceButton(this, "Skicka en kopia av datamappen till Kvarnlund", 9, 78);
  Button4 = PlaceButton(this, "Radera Register information från Tripbook-programmet", 8, 108);

  // Tab order: Button1, Label1 (takes no focus), Button4, Button3, Button2.
  setTabOrder(Button1, Button4);
  setTabOrder(Button4, Button3);
  setTabOrder(Button3, Button2);

  // Their settings are the components' defaults: accept-language "sv-SE",
  // TLS 1.2 and 1.3 only; https, the service host and port of the build,
  // "api/server.dll", no login prompt.
  NetHTTPClient1 = std::make_unique<service::TNetHTTPClient>();
  rest_until_wired_ = std::make_unique<service::TDSRestConnection>();
  // A plain pointer to the same object: WireNetwork later moves the ownership into ab->Rest, and
  // the address stays valid.
  DSRestConnection1 = rest_until_wired_.get();

  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(Button2); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(Button3); });
  connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(Button4); });

  // Comes last because it uses the controls and both network clients made above.
  FormCreate(this);
}

TForm1::~TForm1() {
  // The upload worker uses ab without owning it, so the members must not be destroyed until it has
  // finished. This can block for as long as an upload and its retry pauses take.
  upload_workers_->WaitNone();
}

void TForm1::WireNetwork() {
  ab = std::make_unique<TPathvaneSivrek>();
  ab->MainProgram = 4;
  ab->Http = NetHTTPClient1.get();
  // No text, progress or status of the device object's own in this program.
  ab->ftp = nullptr;
  ab->Memo = nullptr;
  ab->Bar = nullptr;
  ab->Status = nullptr;

  // Both connections share one certificate guard, whose LastError the upload job reads to decide
  // whether another attempt makes sense and which caption to show.
  DSRestConnection1->SetOnValidateCertificate(CertGuard().Handler());
  NetHTTPClient1->SetOnValidateServerCertificate(CertGuard().Handler());

  std::string user_name = RevealSecret(service::StoredSecret(sidApiUser), sidApiUser);
  std::string password = RevealSecret(service::StoredSecret(sidApiPassword), sidApiPassword);
  DSRestConnection1->SetUserName(user_name);
  DSRestConnection1->SetPassword(password);
  service::WipeString(user_name);
  service::WipeString(password);

  // rest_until_wired_ is null after this, so WireNetwork can run once per window; a second run
  // would leave the new device object without a connection.
  ab->Rest = std::move(rest_until_wired_);
}

void TForm1::FormCreate(QObject* /*Sender*/) {
  WireNetwork();
  Uploading = false;
  HomePath = DataFolderPath(platform::HomeDirectory());
  Button4->setEnabled(false);
  LockFiles.reset();

  if (platform::DirectoryExists(HomePath)) {
    Button1->setEnabled(true);
    Button3->setEnabled(true);
    Label1->setText(QString::fromStdString(HomePath));
    // The list is taken once: Button2Click deletes just these names, and lock files that appear
    // later are not among them.
    LockFiles = platform::ListDirectory(HomePath, "*.lock");
    Button2->setEnabled(!LockFiles->empty());
  } else {
    Button1->setEnabled(false);
    Button2->setEnabled(false);
    Button3->setEnabled(false);
    Button4->setEnabled(false);
    Label1->setText(QString::fromUtf8(kFolderMissing));
  }
}

void TForm1::Button1Click(QObject* /*Sender*/) {
  // The opener's result is not examined.
  platform::OpenInFileManager(HomePath);
}

void TForm1::Button2Click(QObject* /*Sender*/) {
  if (LockFiles) {
    // Only names found in the folder itself, each without any folder part;
    // a deletion that fails is ignored.
    for (const std::string& name : *LockFiles) platform::RemoveFile(HomePath + name);
  }
  Button2->setEnabled(false);
}

void TForm1::Button3Click(QObject* /*Sender*/) {
  Button3->setEnabled(false);
  // Set before packing begins, so that FormCloseQuery already refuses then. Once packing succeeds,
  // StartUploadJob takes over the duty to clear the flag and enable the button again.
  Uploading = true;
  PackingResult packed = PackDataFolder(
      HomePath, [this](const std::string& caption) { Button3->SetCaption(caption); });
  if (packed.outcome != PackingOutcome::kPacked) {
    // The caption already tells why nothing is sent.
    Button3->setEnabled(true);
    Uploading = false;
    return;
  }
  StartUploadJob(*this, std::move(packed.archive), DrawArchiveNames());
}

void TForm1::Button4Click(QObject* /*Sender*/) {}

void TForm1::FormCloseQuery(QObject* /*Sender*/, bool& CanClose) {
  CanClose = !Uploading;
  if (Uploading) platform::Ui().ShowMessage(kWaitForTransfer);
}

void TForm1::closeEvent(QCloseEvent* event) {
  bool can_close = true;
  FormCloseQuery(this, can_close);
  if (can_close) {
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace app
