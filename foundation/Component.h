// TComponent: the named-object base of the CT-e component, its settings objects and the DACTE
// printers. An owner is only a back-reference here: whoever holds a component (a unique_ptr, a
// member, the stack) decides its lifetime. Free notification lets two objects that point at
// each other drop the pointer when the other one goes away.
#pragma once

#include <string>
#include <vector>

enum TOperation { opInsert, opRemove };

class TComponent {
 public:
  explicit TComponent(TComponent* owner = nullptr) : owner_(owner) {}
  // Tells every component registered for free notification that this one is going away.
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  bool IsSubComponent() const { return subComponent_; }
  void SetSubComponent(bool value) { subComponent_ = value; }

  // Both sides are told when the other one is destroyed (registering twice changes nothing).
  void FreeNotification(TComponent* other);
  // Undoes FreeNotification on both sides.
  void RemoveFreeNotification(TComponent* other);

 protected:
  // Called with opRemove when a component registered with this one is destroyed. The removed
  // component is already being torn down: compare its address, never use it.
  virtual void Notification(TComponent* component, TOperation operation);

 private:
  void Unregister(TComponent* other);

  TComponent* owner_;
  std::string name_;
  bool subComponent_ = false;
  std::vector<TComponent*> freeNotifies_;
};
