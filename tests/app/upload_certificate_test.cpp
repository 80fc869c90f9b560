// A refused certificate ends the send at once: no retry, no pause, and the
// certificate text as result. The guard keeps its refusal for the rest of
// the process, so this runs in a test program of its own.
#include "service/cert_guard.h"
#include "upload_window_fixture.h"

namespace upload_window {
namespace {

TEST_F(UploadWindowTest, RefusedCertificateEndsTheSendWithoutRetry) {
  FillDataFolder();
  ASSERT_TRUE(CertGuard().LastError().empty());
  // The service domain's name, but from an intermediate that is not pinned.
  StartService(upload_tests::Pki().unpinned);
  OpenWindow();

  SendAndWait();

  EXPECT_EQ(form_->Button3->Caption(), "FEL: Serverns certifikat godtogs inte");
  EXPECT_TRUE(pauses_.empty());
  EXPECT_EQ(std::count(ui_.captions.begin(), ui_.captions.end(),
                       std::string("Ingen kontakt med Kvarnlund, försöker igen...")),
            0);
  EXPECT_TRUE(service_->Calls().empty()) << "nothing reaches a refused server";
  EXPECT_EQ(CertGuard().LastError().rfind("Säkerhetsvarning: certifikatet avvisades", 0), 0u);

  // A later send to a good server still runs its first attempt, but after it
  // fails no retry follows and the certificate text stays the result.
  service_.reset();
  sup::FailurePlan refuse;
  refuse.refuse_every_chunk = true;
  StartService(upload_tests::Pki().good, refuse);
  upload_tests::AimAt(*form_->DSRestConnection1, *service_);
  ui_.captions.clear();
  SendAndWait();
  EXPECT_EQ(form_->Button3->Caption(), "FEL: Serverns certifikat godtogs inte");
  EXPECT_EQ(AttemptNames().size(), 1u);
  EXPECT_TRUE(pauses_.empty());
}

}  // namespace
}  // namespace upload_window
