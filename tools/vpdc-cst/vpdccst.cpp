// The constraint-rule compiler. A source is read line by line into rules; the
// rules are then laid out as the file the loader reads: the 240-byte header,
// the rule rows, and the condition, id and action rows of all rules back to
// back in rule order.
#include "vpdccst.h"

#include "stores/constraints/constraint_records.h"
#include "vpdcore/lexer.h"
#include "vpdcore/source.h"
#include "vpdcore/text.h"

#include <bit>
#include <cctype>
#include <cstring>
#include <optional>

static_assert(std::endian::native == std::endian::little, "the file is little-endian and written from its records");

namespace vpdccst {
namespace {

using vpdcore::Tok;
using vpdcore::Token;

constexpr uint64_t kMaxOutput = 64u << 20;
constexpr int kMaxRowCount = 255;  // the per-rule condition and action counts are 8-bit

struct Condition {
  std::u16string keyword;
  std::u16string value;
  int32_t compareOp = 0;
};

struct Rule {
  int line = 0;
  int32_t group = 0;
  std::optional<Condition> subject;
  std::optional<Condition> target;
  std::vector<Condition> conditions;
  std::vector<uint32_t> ids;
  bool hasExpr = false;
  bool hasIds = false;
  std::vector<std::pair<int32_t, int32_t>> actions;
  // Raw counts written into the row instead of the real ones (broken files in tests).
  std::optional<int32_t> rawConditionCount, rawIdCount, rawActionCount;
};

struct HeaderOverride {
  size_t field;  // index of the u32 word in the header
  uint32_t value;
};

class Compiler {
 public:
  Compiler(const std::string& path, std::string& error) : path_(path), error_(error) {}

  bool Run(const std::string& text, std::vector<uint8_t>& out);

 private:
  bool Fail(const std::string& what) {
    error_ = path_ + ":" + std::to_string(line_) + ": " + what;
    return false;
  }
  bool Statement(const std::vector<Token>& tokens);
  bool RuleStatement(const std::vector<Token>& tokens);
  bool EndRule();
  bool ParseNumber(const Token& token, int64_t low, int64_t high, int64_t& value, const char* what);
  bool ParseGroup(const Token& token, int32_t& group);
  bool ParseCompare(const Token& token, int32_t& code);
  bool ToUtf16(const Token& token, std::u16string& out, const char* what);
  bool To8Bit(const Token& token, size_t capacity, std::string& out, const char* what);
  bool ParseBlock(const std::vector<Token>& tokens, const char* what, Condition& block);
  bool ParseExpr(const std::vector<Token>& tokens);
  bool Layout(std::vector<uint8_t>& out);

  std::string path_;
  std::string& error_;
  int line_ = 0;
  std::vector<Rule> rules_;
  std::optional<Rule> open_;
  std::vector<Token> exprTokens_;  // of the open rule, checked at its end
  int exprLine_ = 0;
  std::string versionKey_;
  std::string versionValue_;
  bool hasVersion_ = false;
  bool hasVersionKey_ = false;
  std::vector<HeaderOverride> overrides_;
  std::optional<uint64_t> size_;
};

bool Compiler::ParseNumber(const Token& token, int64_t low, int64_t high, int64_t& value, const char* what) {
  const std::string& s = token.text;
  if (token.kind != Tok::Word || s.empty()) return Fail(std::string("expected a number for ") + what);
  int64_t v = 0;
  switch (vpdcore::ParseInteger(s, v)) {
    case vpdcore::NumberResult::NotNumber:
      return Fail(std::string("expected a number for ") + what + ", got '" + s + "'");
    case vpdcore::NumberResult::TooBig:
      return Fail(std::string("number out of range for ") + what + ": " + s);
    case vpdcore::NumberResult::Ok:
      break;
  }
  if (v < low || v > high) {
    return Fail(std::string("number out of range for ") + what + ": " + s + " (" + std::to_string(low) + " to " +
                std::to_string(high) + ")");
  }
  value = v;
  return true;
}

bool Compiler::ParseGroup(const Token& token, int32_t& group) {
  static const struct {
    const char* name;
    int32_t group;
  } kNames[] = {{"leading", CST_GROUP_LEADING},
                {"forcing", CST_GROUP_FORCING},
                {"marking", CST_GROUP_MARKING},
                {"hint", CST_GROUP_HINT},
                {"listing", CST_GROUP_LISTING}};
  if (token.kind != Tok::String) {
    for (const auto& n : kNames) {
      if (token.text == n.name) {
        group = n.group;
        return true;
      }
    }
  }
  if (token.kind == Tok::String || token.text.empty() || !(std::isdigit(static_cast<unsigned char>(token.text[0])))) {
    return Fail("unknown rule group '" + token.text + "' (leading, forcing, marking, hint, listing or 1019 to 1025)");
  }
  int64_t v;
  if (!ParseNumber(token, CST_GROUP_FIRST, CST_GROUP_LAST, v, "a rule group")) return false;
  group = int32_t(v);
  return true;
}

bool Compiler::ParseCompare(const Token& token, int32_t& code) {
  static const struct {
    const char* name;
    int32_t code;
  } kOps[] = {{"=", CST_CMP_EQUAL},       {"==", CST_CMP_EQUAL},      {"!=", CST_CMP_NOT_EQUAL},
              {"<", CST_CMP_LESS},        {">", CST_CMP_GREATER},     {"<=", CST_CMP_LESS_EQUAL},
              {">=", CST_CMP_GREATER_EQUAL}, {"never", CST_CMP_NEVER}};
  if (token.kind != Tok::String) {
    for (const auto& op : kOps) {
      if (token.text == op.name) {
        code = op.code;
        return true;
      }
    }
    if (!token.text.empty() && (std::isdigit(static_cast<unsigned char>(token.text[0])) || token.text[0] == '-')) {
      int64_t v;
      if (!ParseNumber(token, INT32_MIN, INT32_MAX, v, "a compare code")) return false;
      code = int32_t(v);
      return true;
    }
  }
  return Fail("unknown compare '" + token.text + "' (=, !=, <, >, <=, >=, never or a code)");
}

// A UTF-16 text of at most 31 units.
bool Compiler::ToUtf16(const Token& token, std::u16string& out, const char* what) {
  std::string error;
  if (!vpdcore::Text16(token, out, error)) return Fail(error);
  if (out.size() >= CST_TEXT_UNITS) {
    return Fail(std::string(what) + " '" + token.text + "' is longer than " + std::to_string(CST_TEXT_UNITS - 1) +
                " UTF-16 units");
  }
  return true;
}

// An 8-bit text shorter than `capacity`.
bool Compiler::To8Bit(const Token& token, size_t capacity, std::string& out, const char* what) {
  std::string error;
  if (!vpdcore::Text8(token, out, error)) return Fail(error);
  if (out.size() >= capacity) {
    return Fail(std::string(what) + " is longer than " + std::to_string(capacity - 1) + " bytes");
  }
  return true;
}

// KEYWORD | KEYWORD VALUE | KEYWORD OP VALUE
bool Compiler::ParseBlock(const std::vector<Token>& tokens, const char* what, Condition& block) {
  if (tokens.size() < 2 || tokens.size() > 4) {
    return Fail(std::string("'") + what + "' takes a keyword, optionally a compare and a value");
  }
  if (!ToUtf16(tokens[1], block.keyword, "keyword")) return false;
  if (block.keyword.empty()) return Fail(std::string("empty keyword in '") + what + "'");
  if (tokens.size() == 3 && !ToUtf16(tokens[2], block.value, "value")) return false;
  if (tokens.size() == 4) {
    if (!ParseCompare(tokens[2], block.compareOp)) return false;
    if (!ToUtf16(tokens[3], block.value, "value")) return false;
  }
  return true;
}

bool Compiler::ParseExpr(const std::vector<Token>& tokens) {
  Rule& rule = *open_;
  int depth = 0;
  for (size_t i = 1; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (rule.ids.size() > 0 && rule.ids.back() == CST_ID_END) return Fail("'end' must be the last id of 'expr'");
    if (t.kind != Tok::String && (t.text == "and" || t.text == "or")) {
      if (depth < 2) return Fail("'" + t.text + "' needs two results before it");
      --depth;
      rule.ids.push_back(t.text == "and" ? CST_ID_AND : CST_ID_OR);
    } else if (t.kind != Tok::String && t.text == "end") {
      if (depth != 1) return Fail("'end' needs exactly one result on the stack, found " + std::to_string(depth));
      rule.ids.push_back(CST_ID_END);
    } else {
      int64_t index;
      if (!ParseNumber(t, 0, kMaxRowCount - 1, index, "a condition index")) return false;
      if (++depth > CST_EXPRESSION_STACK) {
        return Fail("expression needs more than " + std::to_string(CST_EXPRESSION_STACK) + " stack entries");
      }
      rule.ids.push_back(uint32_t(index));
    }
  }
  if (rule.ids.empty() || rule.ids.back() != CST_ID_END) return Fail("'expr' must end with 'end'");
  return true;
}

bool Compiler::RuleStatement(const std::vector<Token>& tokens) {
  Rule& rule = *open_;
  const std::string& word = tokens[0].text;
  if (word == "subject" || word == "target") {
    std::optional<Condition>& slot = word == "subject" ? rule.subject : rule.target;
    if (slot) return Fail("rule has two '" + word + "' lines");
    Condition block;
    if (!ParseBlock(tokens, word.c_str(), block)) return false;
    slot = block;
    return true;
  }
  if (word == "if") {
    if (tokens.size() != 4) return Fail("'if' takes a keyword, a compare and a value");
    Condition condition;
    if (!ParseBlock(tokens, "if", condition)) return false;
    if (rule.conditions.size() >= size_t(kMaxRowCount)) {
      return Fail("a rule holds at most " + std::to_string(kMaxRowCount) + " conditions");
    }
    rule.conditions.push_back(condition);
    return true;
  }
  if (word == "expr" || word == "ids") {
    if (rule.hasExpr || rule.hasIds) return Fail("rule has two 'expr' or 'ids' lines");
    if (tokens.size() < 2) return Fail("'" + word + "' needs at least one id");
    if (word == "ids") {
      rule.hasIds = true;
      for (size_t i = 1; i < tokens.size(); ++i) {
        int64_t v;
        if (!ParseNumber(tokens[i], 0, UINT32_MAX, v, "an id")) return false;
        rule.ids.push_back(uint32_t(v));
      }
      return true;
    }
    rule.hasExpr = true;
    exprTokens_ = tokens;
    exprLine_ = line_;
    return ParseExpr(tokens);
  }
  if (word == "action") {
    if (tokens.size() < 2) return Fail("'action' needs a kind");
    static const struct {
      const char* name;
      int32_t code;
      bool argRequired;
    } kKinds[] = {{"disable", CST_ACTION_DISABLE, false}, {"message", CST_ACTION_MESSAGE, true},
                  {"mark", CST_ACTION_MARK_WARN, true},   {"icon", CST_ACTION_STOP_ICON, true},
                  {"evaluate", CST_ACTION_EVALUATE, false}};
    int32_t code = 0;
    size_t argAt = 2;
    bool argRequired = false;
    bool known = false;
    for (const auto& k : kKinds) {
      if (tokens[1].kind != Tok::String && tokens[1].text == k.name) {
        code = k.code;
        argRequired = k.argRequired;
        known = true;
      }
    }
    if (!known) {
      if (tokens[1].kind == Tok::String || tokens[1].text != "code") {
        return Fail("unknown action '" + tokens[1].text + "' (disable, message, mark, icon, evaluate or code)");
      }
      if (tokens.size() < 3) return Fail("'action code' needs a code");
      int64_t v;
      if (!ParseNumber(tokens[2], INT32_MIN, INT32_MAX, v, "an action code")) return false;
      code = int32_t(v);
      argAt = 3;
    }
    if (tokens.size() > argAt + 1) return Fail("too many values for 'action'");
    int64_t arg = 0;
    if (tokens.size() == argAt + 1) {
      if (!ParseNumber(tokens[argAt], INT32_MIN, INT32_MAX, arg, "an action argument")) return false;
    } else if (argRequired) {
      return Fail("'action " + tokens[1].text + "' needs a message number");
    }
    if (rule.actions.size() >= size_t(kMaxRowCount)) {
      return Fail("a rule holds at most " + std::to_string(kMaxRowCount) + " actions");
    }
    rule.actions.emplace_back(code, int32_t(arg));
    return true;
  }
  if (word == "counts") {
    if (tokens.size() < 2) return Fail("'counts' needs conditions=N, ids=N or actions=N");
    for (size_t i = 1; i < tokens.size(); ++i) {
      const std::string& t = tokens[i].text;
      size_t eq = t.find('=');
      if (tokens[i].kind == Tok::String || eq == std::string::npos) return Fail("'counts' takes NAME=N values, got '" + t + "'");
      std::string name = t.substr(0, eq);
      Token number{Tok::Word, t.substr(eq + 1), 0, 0};
      int64_t v;
      if (name == "conditions" || name == "actions") {
        if (!ParseNumber(number, 0, kMaxRowCount, v, name.c_str())) return false;
        (name == "conditions" ? rule.rawConditionCount : rule.rawActionCount) = int32_t(v);
      } else if (name == "ids") {
        if (!ParseNumber(number, INT32_MIN, INT32_MAX, v, "ids")) return false;
        rule.rawIdCount = int32_t(v);
      } else {
        return Fail("unknown count '" + name + "' (conditions, ids or actions)");
      }
    }
    return true;
  }
  if (word == "end") {
    if (tokens.size() != 1) return Fail("'end' takes nothing");
    return EndRule();
  }
  if (word == "rule") return Fail("'rule' inside a rule (missing 'end')");
  return Fail("unknown statement '" + word + "' in a rule");
}

bool Compiler::EndRule() {
  Rule& rule = *open_;
  // Condition indexes of the expression are checked once all conditions are known.
  if (rule.hasExpr) {
    for (uint32_t id : rule.ids) {
      if (id != CST_ID_AND && id != CST_ID_OR && id != CST_ID_END && id >= rule.conditions.size()) {
        line_ = exprLine_;
        return Fail("condition index " + std::to_string(id) + " in 'expr', but the rule has " +
                    std::to_string(rule.conditions.size()) + " conditions");
      }
    }
  } else if (!rule.hasIds && !rule.conditions.empty()) {
    // No expression: all conditions must hold.
    rule.ids.push_back(0);
    for (uint32_t i = 1; i < rule.conditions.size(); ++i) {
      rule.ids.push_back(i);
      rule.ids.push_back(CST_ID_AND);
    }
    rule.ids.push_back(CST_ID_END);
  }
  if (!rules_.empty() && rule.group < rules_.back().group) {
    line_ = rule.line;
    return Fail("rule of group " + std::to_string(rule.group) + " after a rule of group " +
                std::to_string(rules_.back().group) + ": rules must be sorted by group");
  }
  rules_.push_back(std::move(rule));
  open_.reset();
  return true;
}

bool Compiler::Statement(const std::vector<Token>& tokens) {
  const Token& first = tokens[0];
  if (first.kind == Tok::String) return Fail("a statement starts with a word");
  if (open_) return RuleStatement(tokens);
  const std::string& word = first.text;
  if (word == "rule") {
    if (tokens.size() != 2) return Fail("'rule' takes a group");
    Rule rule;
    rule.line = line_;
    if (!ParseGroup(tokens[1], rule.group)) return false;
    open_ = std::move(rule);
    return true;
  }
  if (word == "version") {
    if (tokens.size() != 2) return Fail("'version' takes one text");
    if (hasVersion_) return Fail("two 'version' lines");
    hasVersion_ = true;
    return To8Bit(tokens[1], CST_VERSION_VALUE_SIZE, versionValue_, "version");
  }
  if (word == "versionkey") {
    if (tokens.size() != 2) return Fail("'versionkey' takes one text");
    if (hasVersionKey_) return Fail("two 'versionkey' lines");
    hasVersionKey_ = true;
    return To8Bit(tokens[1], CST_VERSION_KEY_SIZE, versionKey_, "versionkey");
  }
  if (word == "set") {
    static const char* kFields[] = {"ruleCount",        "rulesOffset",    "rulesBytes",     "conditionCount",
                                    "conditionsOffset", "conditionsBytes", "idCount",        "idsOffset",
                                    "idsBytes",         "actionCount",    "actionsOffset",  "actionsBytes"};
    if (tokens.size() != 3) return Fail("'set' takes a header field and a value");
    for (size_t i = 0; i < sizeof kFields / sizeof kFields[0]; ++i) {
      if (tokens[1].kind != Tok::String && tokens[1].text == kFields[i]) {
        int64_t v;
        if (!ParseNumber(tokens[2], 0, UINT32_MAX, v, kFields[i])) return false;
        overrides_.push_back({i, uint32_t(v)});
        return true;
      }
    }
    return Fail("unknown header field '" + tokens[1].text + "'");
  }
  if (word == "size") {
    if (tokens.size() != 2) return Fail("'size' takes a byte count");
    int64_t v;
    if (!ParseNumber(tokens[1], 0, int64_t(kMaxOutput), v, "size")) return false;
    size_ = uint64_t(v);
    return true;
  }
  if (word == "end") return Fail("'end' without 'rule'");
  return Fail("unknown statement '" + word + "'");
}

void CopyText(WCHAR (&field)[CST_TEXT_UNITS], const std::u16string& text) {
  std::memcpy(field, text.data(), text.size() * sizeof(char16_t));
}

void FillBlock(ConstraintCondition& block, const Condition& from) {
  CopyText(block.keyword, from.keyword);
  CopyText(block.value, from.value);
  block.compareOp = from.compareOp;
}

template <typename T>
void Put(std::vector<uint8_t>& out, size_t offset, const T& record) {
  std::memcpy(out.data() + offset, &record, sizeof record);
}

bool Compiler::Layout(std::vector<uint8_t>& out) {
  uint64_t conditions = 0, ids = 0, actions = 0;
  for (const Rule& rule : rules_) {
    conditions += rule.conditions.size();
    ids += rule.ids.size();
    actions += rule.actions.size();
  }
  const uint64_t rulesOffset = CST_HEADER_SIZE;
  const uint64_t conditionsOffset = rulesOffset + rules_.size() * CST_RULE_ROW_SIZE;
  const uint64_t idsOffset = conditionsOffset + conditions * CST_CONDITION_ROW_SIZE;
  const uint64_t actionsOffset = idsOffset + ids * CST_ID_SIZE;
  const uint64_t end = actionsOffset + actions * CST_ACTION_ROW_SIZE;
  if (end > kMaxOutput) return Fail("the rules make a file larger than 64 MiB");

  ConstraintFileHeader header{};
  header.ruleCount = uint32_t(rules_.size());
  header.rulesOffset = uint32_t(rulesOffset);
  header.rulesBytes = uint32_t(conditionsOffset - rulesOffset);
  header.conditionCount = uint32_t(conditions);
  header.conditionsOffset = uint32_t(conditionsOffset);
  header.conditionsBytes = uint32_t(idsOffset - conditionsOffset);
  header.idCount = uint32_t(ids);
  header.idsOffset = uint32_t(idsOffset);
  header.idsBytes = uint32_t(actionsOffset - idsOffset);
  header.actionCount = uint32_t(actions);
  header.actionsOffset = uint32_t(actionsOffset);
  header.actionsBytes = uint32_t(end - actionsOffset);
  if (hasVersion_ || hasVersionKey_) {
    std::string key = hasVersionKey_ ? versionKey_ : std::string(CST_VERSION_KEY);
    std::memcpy(header.versionKey, key.data(), key.size());
    std::memcpy(header.versionValue, versionValue_.data(), versionValue_.size());
  }
  for (const HeaderOverride& o : overrides_) {
    std::memcpy(reinterpret_cast<uint8_t*>(&header) + o.field * 4, &o.value, 4);
  }

  out.assign(size_t(end), 0);
  Put(out, 0, header);
  uint64_t c = conditionsOffset, i = idsOffset, a = actionsOffset;
  for (size_t r = 0; r < rules_.size(); ++r) {
    const Rule& rule = rules_[r];
    ConstraintRuleRow row{};
    row.ruleGroup = rule.group;
    row.conditionCount = uint8_t(rule.rawConditionCount.value_or(int32_t(rule.conditions.size())));
    row.idCount = rule.rawIdCount.value_or(int32_t(rule.ids.size()));
    row.actionCount = uint8_t(rule.rawActionCount.value_or(int32_t(rule.actions.size())));
    if (rule.subject) FillBlock(row.subject, *rule.subject);
    if (rule.target) FillBlock(row.target, *rule.target);
    Put(out, size_t(rulesOffset + r * CST_RULE_ROW_SIZE), row);
    for (const Condition& from : rule.conditions) {
      ConstraintCondition condition{};
      FillBlock(condition, from);
      Put(out, size_t(c), condition);
      c += CST_CONDITION_ROW_SIZE;
    }
    for (uint32_t id : rule.ids) {
      Put(out, size_t(i), id);
      i += CST_ID_SIZE;
    }
    for (const auto& [code, arg] : rule.actions) {
      ConstraintAction action{code, arg};
      Put(out, size_t(a), action);
      a += CST_ACTION_ROW_SIZE;
    }
  }
  if (size_) out.resize(size_t(*size_), 0);
  return true;
}

bool Compiler::Run(const std::string& text, std::vector<uint8_t>& out) {
  static const vpdcore::LexOptions kLex{};
  for (const std::string& line : vpdcore::SplitSourceLines(text)) {
    ++line_;
    vpdcore::LexedLine lexed;
    std::string error;
    if (!vpdcore::Lex(line, kLex, lexed, error)) return Fail(error);
    if (lexed.tokens.empty()) continue;
    if (!Statement(lexed.tokens)) return false;
  }
  if (open_) {
    line_ = open_->line;
    return Fail("rule without 'end'");
  }
  return Layout(out);
}

}  // namespace

bool Compile(const std::string& sourceText, const std::string& sourcePath, std::vector<uint8_t>& out,
             std::string& error) {
  out.clear();
  Compiler compiler(sourcePath, error);
  if (!compiler.Run(sourceText, out)) {
    out.clear();
    return false;
  }
  return true;
}

bool CompileFile(const std::string& sourcePath, std::vector<uint8_t>& out, std::string& error) {
  std::string text;
  if (!vpdcore::ReadSourceFile(sourcePath, text, error)) {
    out.clear();
    return false;
  }
  return Compile(text, sourcePath, out, error);
}

bool CompileToFile(const std::string& sourceText, const std::string& outputPath, std::string& error) {
  std::vector<uint8_t> bytes;
  return Compile(sourceText, "source", bytes, error) && WriteBinaryFile(outputPath, bytes, error);
}

}  // namespace vpdccst
