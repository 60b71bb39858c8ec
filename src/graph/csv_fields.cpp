#include "graph/csv_fields.h"

#include "values/number_parse.h"

namespace selvane {

std::string_view TrimField(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return s;
}

std::vector<std::string_view> SplitFields(std::string_view line, char sep) {
  std::vector<std::string_view> f;
  for (;;) {
    const size_t at = line.find(sep);
    f.push_back(TrimField(line.substr(0, at)));
    if (at == std::string_view::npos) return f;
    line.remove_prefix(at + 1);
  }
}

char SeparatorOf(std::string_view line) {
  // A tab or a semicolon separates the fields where "," is the decimal
  // separator, so either wins over ",".
  return line.find(';') != std::string_view::npos ? ';' : line.find('\t') != std::string_view::npos ? '\t' : ',';
}

std::optional<double> FieldNumber(std::string_view field, bool decimalComma) {
  if (!decimalComma) return TextToFloat(field);
  std::string s(field);
  for (char& c : s)
    if (c == ',') c = '.';
  return TextToFloat(s);
}

std::string QuotedField(std::string_view field) {
  std::string s = "\"";
  for (char c : field.substr(0, 24)) s += c == '\t' ? ' ' : (c >= 0x20 && c < 0x7F) ? c : '?';
  if (field.size() > 24) s += "...";
  return s + "\"";
}

std::string AtLine(size_t line, const std::string& what) { return "Line " + std::to_string(line) + ": " + what; }

bool IsCommentLine(std::string_view line) {
  const std::string_view t = TrimField(line);
  return !t.empty() && t.front() == '#';
}

}  // namespace selvane
