// What each language gives for the back end's messages: its plain texts, and the parts from which its
// store-problem and left-in-place texts are built.

export interface NativeLanguage<K extends string> {
  /** The texts that are written out whole. */
  readonly texts: { readonly [key in K]: string };
  /** A store file that cannot be read: WHAT (whose data) and WHY (the reason) joined by the language's frame. */
  readonly store: {
    readonly frame: (what: string, why: string) => string;
    readonly what: {
      readonly settings: string;
      readonly metadata: string;
      readonly collections: string;
      readonly rules: string;
    };
    readonly why: { readonly locked: string; readonly denied: string; readonly other: string };
  };
  /**
   * A project folder left in place because it holds other files: the clause around N (one file, or
   * `{fileCount}` files), standing alone or after a lead sentence that says what happened to the captures.
   */
  readonly leftInPlace: {
    readonly clause: (files: string) => string;
    readonly oneFile: string;
    readonly manyFiles: string;
    readonly lead: {
      readonly keptOne: string;
      readonly keptMany: string;
      readonly recycledOne: string;
      readonly recycledMany: string;
    };
    /** Puts a lead sentence and the clause together. */
    readonly join: (lead: string, clause: string) => string;
  };
}
