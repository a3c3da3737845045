#include "foundation/Component.h"

#include <algorithm>

TComponent::~TComponent() {
  // Taken out first so that a receiver that unlinks itself during its notification does not
  // change the list being walked.
  std::vector<TComponent*> notifies;
  notifies.swap(freeNotifies_);
  for (TComponent* other : notifies) {
    other->Unregister(this);
    other->Notification(this, opRemove);
  }
}

void TComponent::FreeNotification(TComponent* other) {
  if (other == nullptr || other == this) return;
  if (std::find(freeNotifies_.begin(), freeNotifies_.end(), other) == freeNotifies_.end())
    freeNotifies_.push_back(other);
  if (std::find(other->freeNotifies_.begin(), other->freeNotifies_.end(), this) == other->freeNotifies_.end())
    other->freeNotifies_.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* other) {
  if (other == nullptr) return;
  Unregister(other);
  other->Unregister(this);
}

void TComponent::Notification(TComponent* /*component*/, TOperation /*operation*/) {}

void TComponent::Unregister(TComponent* other) {
  freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), other), freeNotifies_.end());
}
