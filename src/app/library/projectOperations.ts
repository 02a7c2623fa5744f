// The hub's projects: the snapshot's records with their stored appearances, and creating, editing, deleting and
// revealing them.
import { useCallback, useMemo, useState, type MutableRefObject } from "react";
import { hasBackEnd, invoke } from "../bridge";
import { nativeText, t } from "../i18n";
import { errorText, type MessageSlots } from "./messageSlots";
import type { Appearance, Project, ProjectRecord } from "./types";

export interface ProjectActions {
  createProject(
    name: string,
    appearance: Appearance,
    moveCapture: string | null,
  ): Promise<{ name: string; id: string } | { error: string }>;
  /** Null when saved, else the translated failure for the editor. */
  updateProject(id: string, name: string, appearance: Appearance): Promise<string | null>;
  deleteProject(id: string, keepCaptures: boolean): Promise<boolean>;
  unmanagedFiles(id: string): Promise<string[]>;
  revealProject(id: string): Promise<void>;
}

export interface ProjectsDeps {
  alive: MutableRefObject<boolean>;
  projectRecords: readonly ProjectRecord[];
  projectsRef: MutableRefObject<readonly ProjectRecord[]>;
  slots: MessageSlots;
  /** Reads the records and collections again after captures may have changed ids. */
  reloadRecords(): Promise<void>;
  reloadRules(): Promise<void>;
}

export interface ProjectsConcern {
  projects: readonly Project[];
  reloadAppearances(): Promise<void>;
  actions: ProjectActions;
}

function ignore(): void {}

export function useProjects(deps: ProjectsDeps): ProjectsConcern {
  const { alive, projectRecords, projectsRef, slots, reloadRecords, reloadRules } = deps;
  const [appearances, setAppearances] = useState<Readonly<Record<string, Appearance>>>({});

  const reloadAppearances = useCallback(async () => {
    const map = await invoke("project_appearances");
    if (alive.current) setAppearances(map ?? {});
  }, [alive]);

  const projects = useMemo<readonly Project[]>(
    () =>
      projectRecords.map((record) =>
        appearances[record.id] ? { ...record, appearance: appearances[record.id] } : record,
      ),
    [projectRecords, appearances],
  );

  const actions: ProjectActions = {
    async createProject(name, appearance, moveCapture) {
      if (!hasBackEnd()) return { error: t("content.library.createProjectNeedsApp") };
      try {
        const reply = await invoke("project_create", {
          name,
          icon: appearance.icon,
          color: appearance.color,
          moveCapture,
        });
        reloadAppearances().catch(ignore);
        if (reply.moveError) slots.showMessage(reply.moveError);
        return { name: reply.name, id: reply.id };
      } catch (error) {
        return { error: nativeText(errorText(error)) };
      }
    },
    async updateProject(id, name, appearance) {
      if (!hasBackEnd()) return t("content.library.editProjectNeedsApp");
      try {
        await invoke("project_update", { id, name, icon: appearance.icon, color: appearance.color });
        reloadAppearances().catch(ignore);
        reloadRules().catch(ignore);
        reloadRecords().catch(ignore);
        return null;
      } catch (error) {
        return nativeText(errorText(error));
      }
    },
    async deleteProject(id, keepCaptures) {
      if (!hasBackEnd()) return false;
      const name = projectsRef.current.find((project) => project.id === id)?.name;
      try {
        const reply = await invoke("project_delete", { id, keepCaptures });
        reloadAppearances().catch(ignore);
        if (typeof reply === "string" && reply) {
          slots.showNotice(
            name === undefined ? t("content.library.theFolder") : t("content.library.projectKept", { name }),
            reply,
          );
        }
        return true;
      } catch (error) {
        slots.showError(error);
        return false;
      } finally {
        // Captures kept were moved out of the folder, those handled before a failure too: their records and
        // collection places may be under new ids.
        reloadRecords().catch(ignore);
      }
    },
    async unmanagedFiles(id) {
      if (!hasBackEnd()) return [];
      try {
        return (await invoke("project_unmanaged", { id })) ?? [];
      } catch {
        return [];
      }
    },
    async revealProject(id) {
      if (hasBackEnd()) await invoke("project_reveal", { id }).catch(ignore);
    },
  };
  return { projects, reloadAppearances, actions };
}
