// What a user answers at print time: the authentication dialog's fields and
// buttons and the answers to message boxes, given as lines on the command
// line (--answer) and played into the dialogs as they open.
#pragma once

#include <string>
#include <vector>

namespace vlmprint {

struct Answer {
  enum Kind { Field, Button, Box, Labelled, Picture } kind = Field;
  int control = 0;      // Field: the edit or radio button; Button: IDOK, IDCANCEL, IDYES, IDNO or Verify
  std::u16string text;  // Field, Labelled: what is typed or chosen; Picture: the PNG file
  std::u16string label;  // Labelled: the label of the middle server's field
  int boxAnswer = 0;    // Box: IDYES, IDNO or IDOK
};

// One line: "user=NAME", "password=TEXT", "department=NAME",
// "department-password=TEXT", "public", "registered", "ok", "cancel",
// "verify" (the login's Verify button; the dialog stays open), "yes" and
// "no" (the buttons of the blank-page question),
// "picture=FILE.png" (the open dialog as the user sees it),
// "box=yes|no|ok", and for the middle server's login "field=LABEL=VALUE"
// (typed into the entry under LABEL, chosen in its list, or the choice
// VALUE of a yes/no field). False with a message for anything else.
bool ParseAnswer(const std::string& line, Answer* out, std::string* error);

// The answers of a file or standard input (--answers): one line each, as
// ParseAnswer takes it; blank lines and lines starting with '#' are skipped,
// a CR before the line feed is dropped. Appended to `out`; false with
// "SOURCE line N: what" on a bad line.
bool ParseAnswerLines(const std::string& text, const std::string& source, std::vector<Answer>* out,
                      std::string* error);

// Queues the message-box answers and installs a modal script that fills each
// dialog from the next lines up to and including its button. The answers
// must outlive the printing.
void InstallAnswers(const std::vector<Answer>* answers);

}  // namespace vlmprint
