// One queue shared by every library provider of the page: a task starts only after the one queued before it has
// settled, so the library a replaced provider closes is closed before its successor opens one.

let tail: Promise<unknown> = Promise.resolve();

/** Queues a task; its own failure is its caller's, and never stops the tasks queued after it. */
export function runSerially<T>(task: () => Promise<T>): Promise<T> {
  const run = tail.then(task, task);
  tail = run.catch(() => undefined);
  return run;
}
