// TCollection<T>: an owned, ordered collection of document groups. Items live on the heap so
// that a reference returned by Add stays valid while the collection grows; copying a
// collection copies its items (a collection-valued setter never shares them).
#pragma once

#include <memory>
#include <vector>

#include "foundation/Exceptions.h"

template <class T>
class TCollection {
 public:
  TCollection() = default;
  TCollection(const TCollection& other) { Assign(other); }
  TCollection& operator=(const TCollection& other) {
    if (this != &other) Assign(other);
    return *this;
  }
  TCollection(TCollection&&) noexcept = default;
  TCollection& operator=(TCollection&&) noexcept = default;
  ~TCollection() = default;

  int Count() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }
  // A new default item at the end.
  T& Add() { return *items_.emplace_back(std::make_unique<T>()); }
  // A new default item at `index` (0..Count); raises "List index out of bounds (%d)" otherwise.
  T& Insert(int index) {
    if (index < 0 || index > Count()) rtl::RaiseListIndex(index);
    return **items_.insert(items_.begin() + index, std::make_unique<T>());
  }
  // The item at `index`; raises "List index out of bounds (%d)" outside 0..Count-1.
  T& operator[](int index) { return *items_[Checked(index)]; }
  const T& operator[](int index) const { return *items_[Checked(index)]; }
  T& Items(int index) { return (*this)[index]; }
  const T& Items(int index) const { return (*this)[index]; }
  void Delete(int index) { items_.erase(items_.begin() + Checked(index)); }
  void Clear() { items_.clear(); }
  // Replaces the items with copies of the other collection's items.
  void Assign(const TCollection& other) {
    std::vector<std::unique_ptr<T>> copies;
    copies.reserve(other.items_.size());
    for (const auto& item : other.items_) copies.push_back(std::make_unique<T>(*item));
    items_ = std::move(copies);
  }

  template <class Ptr, class Ref>
  class Iter {
   public:
    explicit Iter(Ptr p) : p_(p) {}
    Ref operator*() const { return **p_; }
    Iter& operator++() { ++p_; return *this; }
    bool operator!=(const Iter& o) const { return p_ != o.p_; }

   private:
    Ptr p_;
  };
  using iterator = Iter<typename std::vector<std::unique_ptr<T>>::iterator, T&>;
  using const_iterator = Iter<typename std::vector<std::unique_ptr<T>>::const_iterator, const T&>;
  iterator begin() { return iterator(items_.begin()); }
  iterator end() { return iterator(items_.end()); }
  const_iterator begin() const { return const_iterator(items_.begin()); }
  const_iterator end() const { return const_iterator(items_.end()); }

 private:
  std::size_t Checked(int index) const {
    if (index < 0 || index >= Count()) rtl::RaiseListIndex(index);
    return static_cast<std::size_t>(index);
  }

  std::vector<std::unique_ptr<T>> items_;
};
