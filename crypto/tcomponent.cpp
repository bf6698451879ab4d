#include "crypto/tcomponent.h"

#include <algorithm>

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_) owner_->owned_.push_back(this);
}

TComponent::~TComponent() {
  // Each owned component leaves this list in its own destructor, newest first.
  while (!owned_.empty()) delete owned_.back();
  if (owner_) {
    auto& siblings = owner_->owned_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  }
}
