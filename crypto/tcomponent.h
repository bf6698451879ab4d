// Ownership for the framework's components: an owner destroys what it owns.
#pragma once

#include <vector>

class TComponent {
 public:
  // Joins the owner's list when an owner is given; the owner then deletes this object
  // when it is itself destroyed. Components with an owner are made with new.
  explicit TComponent(TComponent* owner = nullptr);
  virtual ~TComponent();

  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const noexcept { return owner_; }
  int ComponentCount() const noexcept { return static_cast<int>(owned_.size()); }
  TComponent* Components(int index) const { return owned_.at(index); }

 private:
  TComponent* owner_;
  std::vector<TComponent*> owned_;
};
