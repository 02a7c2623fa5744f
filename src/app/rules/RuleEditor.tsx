// The rule editor: name, condition and action as a form; the rule is rebuilt from the fields at every change and
// saved through the hub's save protocol, whose answer stays in the editor.
import { InfoIcon, WarningIcon } from "@phosphor-icons/react";
import { useMemo, useRef, useState, type FormEvent, type ReactNode } from "react";
import { Modal } from "../dialogs";
import { useI18n } from "../i18n";
import {
  ACTION_KINDS,
  CONDITION_KINDS,
  RULE_FORMATS,
  RULE_SHAPES,
  actionKeyOf,
  conditionRecord,
  digitsOnly,
  formatLabelOf,
  isCompleteRule,
  megabytesOf,
  newRuleId,
  ruleShapeLabel,
  ruleSummary,
  useLibraryActions,
  useLibraryModels,
  useRules,
  type ActionKind,
  type ConditionKind,
  type Rule,
  type RuleAction,
  type RuleCondition,
  type RuleFormat,
  type RuleShape,
} from "../library";
import { Spinner } from "../pieces";

const EXAMPLE_DOMAIN = "wikipedia.org";

interface Fields {
  name: string;
  condition: ConditionKind;
  domain: string;
  format: RuleFormat;
  shape: RuleShape;
  megabytes: string;
  action: ActionKind;
  project: string;
  collection: string;
  tag: string;
}

function fieldsOf(rule: Rule | null): Fields {
  const condition = rule?.condition;
  const action = rule?.action;
  return {
    name: rule?.name ?? "",
    condition: condition?.kind ?? "sourceDomainEquals",
    domain: condition && "value" in condition ? condition.value : "",
    format: condition?.kind === "formatIs" ? condition.format : "png",
    shape: condition?.kind === "shapeIs" ? condition.shape : "landscape",
    megabytes: condition?.kind === "fileSizeGreaterThanMB" ? String(condition.megabytes) : "5",
    action: action?.kind ?? "moveToProject",
    project: action?.kind === "moveToProject" ? action.project : "",
    collection: action?.kind === "addToCollection" ? action.collection : "",
    tag: action?.kind === "addTag" ? action.tag : "",
  };
}

function conditionOf(fields: Fields): RuleCondition {
  switch (fields.condition) {
    case "sourceDomainEquals":
    case "sourceDomainContains":
      return conditionRecord({ kind: fields.condition, value: fields.domain });
    case "isScreenshot":
      return { kind: "isScreenshot" };
    case "formatIs":
      return { kind: "formatIs", format: fields.format };
    case "shapeIs":
      return { kind: "shapeIs", shape: fields.shape };
    case "fileSizeGreaterThanMB":
      return { kind: "fileSizeGreaterThanMB", megabytes: megabytesOf(fields.megabytes) };
  }
}

function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label className="rule-field">
      <span className="rule-field-label">{label}</span>
      {children}
    </label>
  );
}

export function RuleEditor({ rule: existing }: { rule: Rule | null }) {
  const { t, nativeText } = useI18n();
  const { library } = useLibraryModels();
  const { rules, isAwaitingMatchCount } = useRules();
  const { saveRule, endRuleEditor } = useLibraryActions();
  const [id] = useState(() => existing?.id ?? newRuleId());
  const [created] = useState(() => Date.now());
  const [fields, setFields] = useState(() => fieldsOf(existing));
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const savingRef = useRef(false);
  const { projects, collections } = library;

  const change = (patch: Partial<Fields>) => {
    setFields((current) => ({ ...current, ...patch }));
    setError(null);
  };

  const rule = useMemo<Rule>(() => {
    let action: RuleAction;
    switch (fields.action) {
      case "moveToProject": {
        const project = fields.project || projects[0]?.name || "";
        const projectId = projects.find((candidate) => candidate.name === project)?.id;
        action = projectId ? { kind: "moveToProject", project, projectId } : { kind: "moveToProject", project };
        break;
      }
      case "addToCollection":
        action = { kind: "addToCollection", collection: fields.collection || collections[0]?.id || "" };
        break;
      case "addTag":
        action = { kind: "addTag", tag: fields.tag };
        break;
      case "favourite":
        action = { kind: "favourite" };
        break;
    }
    return {
      id,
      name: fields.name,
      isEnabled: existing?.isEnabled ?? true,
      condition: conditionOf(fields),
      action,
      createdAt: existing?.createdAt ?? created,
      appliedCount: existing?.appliedCount ?? 0,
      scope: existing?.scope ?? "existingAndFuture",
      activeFrom: existing?.activeFrom ?? created,
    };
  }, [fields, projects, collections, id, existing, created]);

  const isNew = !rules.some((candidate) => candidate.id === id);
  const awaiting = isAwaitingMatchCount(rule);
  const canSave = isCompleteRule(rule) && !awaiting && !saving;

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (savingRef.current || !isCompleteRule(rule) || awaiting) return;
    savingRef.current = true;
    setSaving(true);
    try {
      const failure = await saveRule(rule);
      setError(failure);
    } finally {
      savingRef.current = false;
      setSaving(false);
    }
  };

  const projectNames = projects.map((project) => project.name);
  if (fields.project && !projectNames.includes(fields.project)) projectNames.unshift(fields.project);
  const isDomain = fields.condition === "sourceDomainEquals" || fields.condition === "sourceDomainContains";

  return (
    <Modal className="rule-editor" labelledBy="rule-editor-title" onCancel={endRuleEditor}>
      <form onSubmit={(event) => void submit(event)}>
        <h2 id="rule-editor-title" className="dialog-title">
          {t(isNew ? "rules.editor.newTitle" : "rules.editor.editTitle")}
        </h2>
        <p className="dialog-message">{t("rules.editor.message")}</p>
        <div className="rule-fields">
          <Field label={t("rules.editor.name")}>
            <input
              id="rule-name"
              className="dialog-field"
              type="text"
              data-autofocus
              autoComplete="off"
              spellCheck={false}
              placeholder={t("rules.editor.namePlaceholder")}
              value={fields.name}
              onChange={(event) => change({ name: event.target.value })}
            />
          </Field>
          <Field label={t("rules.editor.when")}>
            <select
              id="rule-condition"
              className="dialog-field"
              value={fields.condition}
              onChange={(event) => change({ condition: event.target.value as ConditionKind })}
            >
              {CONDITION_KINDS.map((kind) => (
                <option key={kind} value={kind}>
                  {t(`rules.conditionLabel.${kind}`)}
                </option>
              ))}
            </select>
          </Field>
          {isDomain && (
            <Field label={t("rules.editor.domain")}>
              <input
                className="dialog-field"
                type="text"
                autoComplete="off"
                spellCheck={false}
                placeholder={EXAMPLE_DOMAIN}
                value={fields.domain}
                onChange={(event) => change({ domain: event.target.value })}
              />
            </Field>
          )}
          {fields.condition === "formatIs" && (
            <Field label={t("rules.editor.format")}>
              <select
                className="dialog-field"
                value={fields.format}
                onChange={(event) => change({ format: event.target.value as RuleFormat })}
              >
                {RULE_FORMATS.map((format) => (
                  <option key={format} value={format}>
                    {formatLabelOf(format)}
                  </option>
                ))}
              </select>
            </Field>
          )}
          {fields.condition === "shapeIs" && (
            <Field label={t("rules.editor.orientation")}>
              <select
                className="dialog-field"
                value={fields.shape}
                onChange={(event) => change({ shape: event.target.value as RuleShape })}
              >
                {RULE_SHAPES.map((shape) => (
                  <option key={shape} value={shape}>
                    {ruleShapeLabel(shape)}
                  </option>
                ))}
              </select>
            </Field>
          )}
          {fields.condition === "fileSizeGreaterThanMB" && (
            <Field label={t("rules.editor.megabytes")}>
              <span className="rule-megabytes">
                <input
                  className="dialog-field"
                  type="text"
                  inputMode="numeric"
                  autoComplete="off"
                  value={fields.megabytes}
                  onChange={(event) => change({ megabytes: digitsOnly(event.target.value) })}
                />
                <span aria-hidden="true">MB</span>
              </span>
            </Field>
          )}
          <Field label={t("rules.editor.then")}>
            <select
              id="rule-action"
              className="dialog-field"
              value={fields.action}
              onChange={(event) => change({ action: event.target.value as ActionKind })}
            >
              {ACTION_KINDS.map((kind) => (
                <option key={kind} value={kind}>
                  {t(`rules.actionLabel.${actionKeyOf(kind)}`)}
                </option>
              ))}
            </select>
          </Field>
          {fields.action === "moveToProject" && (
            <Field label={t("rules.editor.project")}>
              <select
                className="dialog-field"
                value={rule.action.kind === "moveToProject" ? rule.action.project : ""}
                onChange={(event) => change({ project: event.target.value })}
              >
                {projectNames.length === 0 ? (
                  <option value="">{t("rules.editor.noProjects")}</option>
                ) : (
                  projectNames.map((name) => (
                    <option key={name} value={name}>
                      {name}
                    </option>
                  ))
                )}
              </select>
            </Field>
          )}
          {fields.action === "addToCollection" && (
            <Field label={t("rules.editor.collection")}>
              <select
                className="dialog-field"
                value={rule.action.kind === "addToCollection" ? rule.action.collection : ""}
                onChange={(event) => change({ collection: event.target.value })}
              >
                {collections.length === 0 ? (
                  <option value="">{t("rules.editor.noCollections")}</option>
                ) : (
                  collections.map((collection) => (
                    <option key={collection.id} value={collection.id}>
                      {collection.name}
                    </option>
                  ))
                )}
              </select>
            </Field>
          )}
          {fields.action === "addTag" && (
            <Field label={t("rules.editor.tag")}>
              <input
                className="dialog-field"
                type="text"
                autoComplete="off"
                placeholder={t("rules.editor.tagPlaceholder")}
                value={fields.tag}
                onChange={(event) => change({ tag: event.target.value })}
              />
            </Field>
          )}
        </div>
        {error && (
          <p className="rule-editor-error" role="alert">
            <WarningIcon size={14} weight="fill" aria-hidden="true" />
            <span>{nativeText(error)}</span>
          </p>
        )}
        <p className="rule-summary">
          {awaiting ? (
            <>
              <Spinner size={12} />
              <span>{t("rules.editor.checking")}</span>
            </>
          ) : (
            <>
              <InfoIcon size={14} aria-hidden="true" />
              <span>{ruleSummary(rule, collections)}</span>
            </>
          )}
        </p>
        <span className="visually-hidden" role="status">
          {awaiting ? t("rules.editor.checking") : ""}
        </span>
        <div className="dialog-buttons">
          <button type="button" className="dialog-button" onClick={endRuleEditor}>
            {t("rules.cancel")}
          </button>
          <button type="submit" className="dialog-button is-primary" disabled={!canSave}>
            {t(isNew ? "rules.editor.create" : "rules.editor.save")}
          </button>
        </div>
      </form>
    </Modal>
  );
}
