// Reading the status pages of a known family: fetching them (with the login
// when the family asks for one), telling them from pages that are not its,
// and reading their channels and averages.
#pragma once

#include <string>
#include <vector>

#include "modem/families/channel_averages.h"
#include "modem/families/family.h"
#include "modem/fetch.h"
#include "modem/logins/modem_session.h"
#include "run/detect_family.h"
#include "store/session_lock.h"

// What a family behind a login of its own (Family::login) needs besides the
// pages: where its login answered before, and the certificate to hold an
// HTTPS modem to.
struct LoginAccess {
  // "http://host[:port]" or "https://host[:port]" when the family's pages
  // are known to sit behind its login there (remembered, or found by
  // detection); empty: fetch the data page first and see.
  std::string origin;
  // HTTPS: the certificate the modem must present (the pin, or the one the
  // user accepted); empty on first use.
  std::string pinned_certificate;
  // What an earlier run learnt of the login (LoginReading::learnt).
  std::string login_hint = {};
  // Nothing is known of the modem but the family's name (the model
  // setting): a family whose Basic login may be spoken over HTTPS is asked
  // first without credentials, so that a plain HTTP port that sends
  // everything to HTTPS never gets them.
  bool named_only = false;
  // One session at a time per modem: the login waits for the lock called
  // |session_name| (the modem's address); null: no lock.
  SessionLocks* session_locks = nullptr;
  std::string session_name = {};
};

struct FamilyReading {
  enum class Outcome {
    kRead,                // its pages, read
    kNoResponse,          // no response came
    kLoginRefused,        // 401 with Basic: the credentials sent, or none given
    kNotItsPage,          // 404, or a page its fingerprint does not accept
    kUnreadable,          // its page, but an error status or tables it cannot read
    kLockedOut,           // its login refuses every login for a while
    kCertificateRefused,  // HTTPS: not the certificate pinned; nothing sent
    kLoginNotTried,       // its login could not be tried: |login_problem| says why
    kSessionBusy,         // another run held the modem's session past our wait
  };
  Outcome outcome = Outcome::kNoResponse;
  // The data page (the first when there are more) as fetched: its URL and
  // what the fetch saw, whether fetched here or before.
  std::string url;
  FetchResult fetch;
  // Credentials went with the request.
  bool sent_login = false;
  // When read.
  FamilyPages channels;
  ChannelAverages averages;
  // Every page this reading fetched, so that a detection that follows does
  // not fetch them again.
  std::vector<FetchedPage> fetched;

  // A family behind a login of its own: the login's requests in order (never
  // their headers or bodies), where they went, what the login said, and
  // whether the logout was sent.
  bool behind_login = false;
  std::vector<SessionRequest> login_requests;
  std::string origin;
  std::string login_detail;
  bool logged_out = false;
  // What this run learnt of the login, to keep (LoginReading::learnt).
  std::string login_hint;
  // kLockedOut: LoginReading::lockout_seconds.
  double lockout_seconds = -1;
  // For kLoginRefused, kLockedOut, kCertificateRefused and kLoginNotTried:
  // what stopped the read, and what to do, for people.
  std::string login_problem;
  // HTTPS: the certificate the modem presented (first use, or a refused one).
  std::string certificate;
};

// Texts for a login that stops the read.
constexpr char kFormLoginRefusedText[] = "login refused: check MODEMPROBE_PASSWORD";
constexpr char kLoginNeededText[] = "login needed: set MODEMPROBE_PASSWORD";
// The login hint remembered with the HTTPS origin of a family read with
// HTTP Basic over HTTPS (Family::basic_over_https).
constexpr char kBasicOverHttpsHint[] = "basic";
// Before the reason: the login could not be made, through no fault of the
// password.
constexpr char kLoginNotTriedText[] = "login not tried: ";
constexpr char kSessionBusyText[] = "another run holds the modem's session";

// What to keep of a login's hint (LoginReading::learnt) after |reading|,
// given the one remembered: what a login that worked learnt; nothing after a
// refused login, so that the next run learns afresh (a firmware update may
// have changed it); else, when the run learnt nothing (no answer), the one
// remembered.
std::string LoginHintToKeep(const FamilyReading& reading, const std::string& remembered_hint);

// Why an HTTPS modem was not asked anything: the certificate it presented is
// not the one remembered, and how to accept it.
std::string CertificateChangedText(const std::string& pinned, const std::string& presented);

// Reads |family|'s pages on |modem_host|. A page in |seen| (fetched without
// credentials, by detection) is used as it is, unless it asked for the login
// that |login| (null: none given) brings. A family that asks for a login
// gets |login| with every request; no other family ever does.
//
// A family with a login of its own logs in (once, and out again) when its
// page answers as its login page, or at once when |access| knows the origin.
// Its logout may use the time up to |deadline|: the login and the data pages
// leave a share of it.
FamilyReading ReadFamily(Fetcher& fetcher, const std::string& modem_host, const Family& family,
                         const BasicLogin* login, Deadline deadline,
                         const std::vector<FetchedPage>& seen, const LoginAccess& access = {});
