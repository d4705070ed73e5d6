// Token formats of outside services and the rule patterns (ICU syntax).

#include "sources/screen/scanner/SecretPatterns.h"

#include <cstdlib>
#include <mutex>

namespace pellavo::scanner {

namespace {

std::unique_ptr<icu::RegexPattern> compile(const char16_t* source, bool caseInsensitive) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError error;
  std::unique_ptr<icu::RegexPattern> p(icu::RegexPattern::compile(
      icu::UnicodeString(source), caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0, error, status));
  // The patterns are constants of this file: one that does not compile is a
  // programming fault, found by the first test that scans a line.
  if (U_FAILURE(status)) std::abort();
  return p;
}

// Letters, digits and the extra characters of a token body.
#define LN u"\\p{L}\\p{N}"

Patterns* build() {
  auto* p = new Patterns;
  const struct {
    const char16_t* kind;
    const char16_t* source;
  } services[] = {
      {u"openai", u"\\bsk[-_](?:(?:proj|ant|org|svc|adm)[-_])?[" LN "_\\-]{16,}"},
      {u"github", u"\\bgh[pousr][_\\-.][" LN "]{20,}"},
      {u"github", u"\\bgithub[_-]pat[_-][" LN "_]{20,}"},
      {u"aws", u"\\b(?:AKIA|ASIA)[A-Z0-9]{12,}"},
      {u"google", u"\\bAIza[A-Za-z0-9_\\-]{20,}"},
      {u"slack", u"\\bxox[baprs][-_][" LN "\\-]{10,}"},
      {u"stripe", u"\\b(?:sk|pk|rk)[_\\-.](?:[lI1]ive|test)[_\\-.][" LN "]{12,}"},
      {u"jwt", u"eyJ[" LN "_\\-]{6,}\\.[" LN "_\\-]{6,}\\.[" LN "_\\-]{4,}"},
      {u"gitlab", u"\\bglpat[-_][" LN "_\\-]{16,}"},
      {u"huggingface", u"\\bhf[_-][" LN "]{20,}"},
      {u"npm", u"\\bnpm[_-][" LN "]{20,}"},
      {u"sendgrid", u"\\bSG\\.[" LN "_\\-]{12,}\\.[" LN "_\\-]{12,}"},
      {u"twitch", u"\\b[lI1]ive[_\\-.]{1,2}[0-9]{6,}[_\\-.][" LN "]{20,}"},
      {u"telegram", u"\\b[0-9]{8,10} ?: ?[" LN "_\\-]{30,}"},
      {u"discord", u"\\b[MNO][" LN "_\\-]{22,}\\.[" LN "_\\-]{6}\\.[" LN "_\\-]{25,}"},
  };
  for (const auto& s : services) p->services.push_back({QString::fromUtf16(s.kind), compile(s.source, false)});

  p->env = compile(
      u"(?<!\\S)(?:export\\s+)?([A-Z0-9_]*(?:SECRET|TOKEN|PASSWORD|PASSWD|PWD|KEY|CREDENTIAL|AUTH)[A-Z0-9_]*)"
      u"\\s*=\\s*[\"']?([^\\s\"']+)",
      false);
  p->assignment = compile(
      u"([A-Za-z0-9_.\\-]*(?:secret|token|password|passwd|pwd|apikey|credential|"
      u"(?:api|access|private|auth|stream|signing|encryption)[_\\-]?key)[A-Za-z0-9_.\\-]*)"
      u"[\"']?\\s*[:=]\\s*[\"'`]?([^\\s\"'`,;]{6,})",
      true);
  p->key = compile(u"([A-Za-z0-9_.\\-]*key)[\"']?\\s*[:=]\\s*[\"'`]?([" LN "+/_\\-=]{20,})", true);
  p->bearer = compile(u"\\b(?:Bearer|Basic|Token)\\s+([" LN "_\\-\\.=+/]{16,})", true);
  p->urlCredential =
      compile(u"(?:^|(?<=[/\\s=\"']))(?!mailto)[^\\s:/@\"']{1,64}:([^\\s@/]{4,})@[" LN ".\\-]+", false);
  // Text recognition puts a space beside ":", "@", "=" or "/" now and then
  // ("redis://cache: ztMg…@host"). Only after a scheme is a spaced form taken
  // for an address: "Contact: ada@example.com" in prose is no password.
  p->urlCredentialSpaced = compile(u"\\b[A-Za-z][A-Za-z0-9+.\\-]* ?: ?/ ?/ ?[^\\s:/@\"']{1,64} ?: ?([^\\s@/]{4,}) ?@ ?[" LN
                                   ".\\-]+",
                                   false);
  p->query = compile(
      u"[?&] ?(?:token|key|secret|signature|sig|auth|password|api[_\\-]?key|access[_\\-]?token) ?= ?([^&\\s\"']{8,})",
      true);
  p->header = compile(
      u"\\b(?:x-api-key|x-auth-token|api-key|authorization)\\s*[:=]\\s*[\"']?(?:(?:Bearer|Basic|Token)\\s+)?"
      u"([" LN "_\\-.=+/]{12,})",
      true);
  p->label = compile(
      u"\\b(?:passw(?:or)?d|passphrase|secret|token|api[ _\\-]?key|stream[ _\\-]?key|private[ _\\-]?key|"
      u"access[ _\\-]?key|client[ _\\-]?secret|parola|şifre|sifre|gizli anahtar|yayın anahtarı|belirteç)\\b",
      true);
  p->random = compile(u"[" LN "+/_\\-]{28,}={0,2}", false);
  return p;
}

#undef LN

}  // namespace

const Patterns& patterns() {
  static std::once_flag once;
  static Patterns* compiled = nullptr;
  std::call_once(once, [] { compiled = build(); });
  return *compiled;
}

}  // namespace pellavo::scanner
