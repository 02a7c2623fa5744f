// A rule record for tests: an enabled rule that moves example.org captures to the project Design.
import type { Rule } from "../library/types";

export function ruleFixture(fields: Partial<Rule> = {}): Rule {
  return {
    id: "r0123456789abcdef0123456789abcdef",
    name: "Design shots",
    isEnabled: true,
    condition: { kind: "sourceDomainEquals", value: "example.org" },
    action: { kind: "moveToProject", project: "Design", projectId: "pDesign" },
    createdAt: 100,
    appliedCount: 3,
    scope: "existingAndFuture",
    activeFrom: 500,
    ...fields,
  };
}
