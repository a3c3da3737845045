// Table-driven checks shared by the code-table tests: every expected row both ways, then an
// unknown code that must fall back to the first value with a false flag.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace conversao_test {

template <typename E>
struct Row {
  E value;
  std::string_view code;
};

template <typename E>
using Writer = std::string (*)(E);
template <typename E>
using Reader = E (*)(bool&, std::string_view);

template <typename E>
void ExpectWrites(const char* table, Writer<E> write, std::initializer_list<Row<E>> rows) {
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(table) + " value " + std::to_string(static_cast<int>(row.value)));
    EXPECT_EQ(write(row.value), row.code);
  }
}

template <typename E>
void ExpectReads(const char* table, Reader<E> read, std::initializer_list<Row<E>> rows) {
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(table) + " code \"" + std::string(row.code) + "\"");
    bool ok = false;
    EXPECT_EQ(read(ok, row.code), row.value);
    EXPECT_TRUE(ok);
  }
}

template <typename E>
void ExpectUnknown(const char* table, Reader<E> read, std::string_view text, E first) {
  SCOPED_TRACE(std::string(table) + " unknown \"" + std::string(text) + "\"");
  bool ok = true;
  EXPECT_EQ(read(ok, text), first);
  EXPECT_FALSE(ok);
}

// A symmetric table: every row written and read back, and unknown texts give the first row.
template <typename E>
void ExpectBothWays(const char* table, Writer<E> write, Reader<E> read,
                    std::initializer_list<Row<E>> rows,
                    std::initializer_list<std::string_view> unknown) {
  ExpectWrites(table, write, rows);
  ExpectReads(table, read, rows);
  for (const auto text : unknown) ExpectUnknown(table, read, text, rows.begin()->value);
}

}  // namespace conversao_test
