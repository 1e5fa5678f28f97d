#pragma once
// The system tab's pages of the calculation's rules and master tables, and the departments page.
class TPageRegistry;

void RegisterRulePages(TPageRegistry &registry);
